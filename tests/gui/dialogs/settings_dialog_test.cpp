// The dialog skeleton in process on a fake link: the settings rows and the refill of a combo,
// the slave-address combo and the client title every dialog shows, Enter, accessible names,
// and the reply window a dialog takes and gives back.
#include <memory>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/app/version_dialog.h"
#include "bulk_test_dialog.h"
#include "dialog_fixture.h"
#include "gui/dialogs/device/compare_dialog.h"
#include "gui/dialogs/device/alarm_dialog.h"
#include "gui/dialogs/device/date_time_dialog.h"
#include "gui/dialogs/device/ethernet_dialog.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/remote_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/dialogs/device/slave_address_dialog.h"
#include "gui/glyphs/glyph_editor_dialog.h"
#include "gui/glyphs/glyph_list_dialog.h"
#include "gui/dialogs/pages/auto_switch_dialog.h"
#include "gui/dialogs/pages/display_page_dialog.h"
#include "gui/dialogs/pages/glyph_insertion_dialog.h"
#include "gui/dialogs/pages/other_settings_dialog.h"
#include "gui/dialogs/pages/schedule_dialog.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/dialogs/pages/title_position_dialog.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "gui/link/client_server_dialog.h"
#include "gui/link/interface_dialog.h"
#include "core/link/reply_dispatch.h"
#include "gui/link/serial_port_dialog.h"
#include "gui/link/tcp_client_dialog.h"
#include "gui/link/tcp_server_dialog.h"

namespace {

// A fixed clock reading handed to the date and time dialog, so a test that opens it does not
// depend on when it runs.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 58));

// A dialog that counts the dispatched replies it hears of.
class ProbeDialog : public SettingsDialog {
public:
    // Asking for Replies::dispatched makes the dialog a reply window as soon as it is constructed.
    // The stacking test relies on this and never shows its probes.
    explicit ProbeDialog(const DialogContext& context, QWidget* parent = nullptr)
        : SettingsDialog(context, QStringLiteral("probe"), Replies::dispatched, parent)
    {
    }
    // The result is ignored. Only the number of calls matters, because it shows which dialog in
    // the stack was told.
    void reply_dispatched(const tqz::DispatchResult&) override { ++notifications; }
    int notifications = 0;
};

// A dialog made of settings rows, as the device and page dialogs are.
class RowDialog : public SettingsDialog {
public:
    // Each row is bound to a field of the session image, so an operator's change is stored at once
    // and Set later sends what is stored. The four rows differ in command, kind of control and
    // file membership, to cover the variants the tests compare.
    explicit RowDialog(const DialogContext& context)
        : SettingsDialog(context, QStringLiteral("rows"), Replies::dispatched, nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        font = make_choice_row(QStringLiteral("上段文字サイズ"), QStringLiteral("font_size_top"),
                               {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")},
                               image().font_size_top, tqz::font_size_top_command);
        // No command is given, so this row gets no Set button and its `set` stays null. A choice
        // is only stored in the image.
        page = make_choice_row(QStringLiteral("電源投入時ページ"), QStringLiteral("power_on_page"),
                               pages(256), image().power_on_page);
        hold = make_text_row(QStringLiteral("保持時間"), QStringLiteral("hold_time"), image().alarm_hold_time,
                             3, [](tqz::Session& session) {
                                 // The command is built from the image and not from the edit, so
                                 // it depends on the row having stored the text first. A stored
                                 // "123" goes out as "ADT123\r\n".
                                 tqz::send_command(session, "ADT" + session.image.alarm_hold_time + "\r\n");
                             });
        // Kept::not_in_file makes a choice here store its value without marking the data unsaved.
        // The empty braces stand for the absent command.
        shown = make_choice_row(QStringLiteral("表示ページ"), QStringLiteral("display_page"), pages(256),
                                image().display_page, {}, Kept::not_in_file);
        // The braces copy the row structs, but the copies point to the same widgets, so the
        // members stay usable after the boxes enter the layout.
        for (const SettingsRow& row : {font, page, hold, shown})
            layout->addWidget(row.box);
    }

    // Labels count from 1 while the stored values are combo indexes counting from 0, so index 9
    // shows "010". A count of 0 gives an empty list, which the refill test uses.
    static QStringList pages(int count)
    {
        QStringList entries;
        for (int page = 1; page <= count; ++page)
            entries << QStringLiteral("%1").arg(page, 3, 10, QLatin1Char('0'));
        return entries;
    }

    using SettingsDialog::refill;
    SettingsRow font;
    SettingsRow page;
    SettingsRow hold;
    SettingsRow shown;
};

// Turns the name in a data row into a new dialog without a parent, which the caller owns. The
// context is passed on by reference, so the fixture has to be declared before the returned pointer
// and outlive it.
std::unique_ptr<SettingsDialog> open_dialog(const QString& name, const DialogContext& context)
{
    if (name == QLatin1String("date_time"))
        return std::make_unique<DateTimeDialog>(context, nullptr, kNow);
    if (name == QLatin1String("slave_address"))
        return std::make_unique<SlaveAddressDialog>(context);
    if (name == QLatin1String("compare"))
        return std::make_unique<CompareDialog>(context);
    if (name == QLatin1String("alarm"))
        return std::make_unique<AlarmDialog>(context);
    if (name == QLatin1String("remote"))
        return std::make_unique<RemoteDialog>(context);
    if (name == QLatin1String("ethernet"))
        return std::make_unique<EthernetDialog>(context);
    if (name == QLatin1String("send_all"))
        return std::make_unique<SendAllDialog>(context);
    if (name == QLatin1String("read_settings"))
        return std::make_unique<ReadSettingsDialog>(context);
    if (name == QLatin1String("interface"))
        return std::make_unique<InterfaceDialog>(context);
    if (name == QLatin1String("serial"))
        return std::make_unique<SerialPortDialog>(context);
    if (name == QLatin1String("client_server"))
        return std::make_unique<ClientServerDialog>(context);
    if (name == QLatin1String("client"))
        return std::make_unique<TcpClientDialog>(context);
    if (name == QLatin1String("glyph_list"))
        return std::make_unique<GlyphListDialog>(context, tqz::GlyphSize::medium);
    if (name == QLatin1String("glyph_editor"))
        return std::make_unique<GlyphEditorDialog>(context, tqz::GlyphSize::large);
    if (name == QLatin1String("titles"))
        return std::make_unique<TitleDialog>(context);
    if (name == QLatin1String("title_position"))
        return std::make_unique<TitlePositionDialog>(context);
    if (name == QLatin1String("auto_switching"))
        return std::make_unique<AutoSwitchDialog>(context);
    if (name == QLatin1String("display_page"))
        return std::make_unique<DisplayPageDialog>(context);
    if (name == QLatin1String("schedule"))
        return std::make_unique<ScheduleDialog>(context);
    if (name == QLatin1String("other"))
        return std::make_unique<OtherSettingsDialog>(context);
    if (name == QLatin1String("glyph_insertion"))
        return std::make_unique<GlyphInsertionDialog>(context);
    // "server" has no branch of its own and ends here, as does every name not matched above. A new
    // dialog therefore needs its own branch, or its data row would test the server dialog instead.
    return std::make_unique<TcpServerDialog>(context);
}

}  // namespace

// A slot whose name ends in _data supplies the rows for the slot of the same name, which Qt Test
// then runs once per row. Each test builds its own DialogFixture, so link data, image values, sent
// frames and message boxes do not carry over from one test or row to the next.
class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The tests close their dialogs again and again. By default, closing the last visible window
    // asks the application to quit, which could disturb the event loop that later tests wait in.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void slave_address_combo_follows_the_link_data();
    void slave_address_combo_follows_the_link();
    void client_title_data();
    void client_title();
    void enter_presses_only_a_default_button_data();
    void enter_presses_only_a_default_button();
    void keys_on_a_focused_button_press_it_data();
    void keys_on_a_focused_button_press_it();
    void small_dialogs_fit_their_captions_data();
    void small_dialogs_fit_their_captions();
    void every_control_has_an_accessible_name_data();
    void every_control_has_an_accessible_name();
    void choice_row_shows_stores_and_sends();
    void text_row_shows_stores_and_sends();
    void refill_keeps_the_stored_value_and_stores_nothing_data();
    void refill_keeps_the_stored_value_and_stores_nothing();
    void operator_edits_of_settings_file_fields_mark_the_data_unsaved();
    void reply_window_goes_back_to_the_dialog_before();
    void reply_windows_stack_in_any_closing_order();
    void bulk_run_stops_in_the_tick_of_a_refused_step();
    void bulk_run_starts_with_an_old_error_cleared();
};

void SettingsDialogTest::slave_address_combo_follows_the_link_data()
{
    QTest::addColumn<int>("interface");
    QTest::addColumn<int>("rs_control");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("selected");
    QTest::newRow("RS-485 address 5") << 0 << 1 << 5 << true << 5;
    QTest::newRow("RS-485 broadcast") << 0 << 1 << 32 << true << 32;
    QTest::newRow("RS-232C") << 0 << 0 << 5 << false << -1;
    // rs_control is 1 here as in the RS-485 rows, so this row shows that the interface alone is
    // enough to disable the combo.
    QTest::newRow("TCP/IP") << 1 << 1 << 5 << false << -1;
}

void SettingsDialogTest::slave_address_combo_follows_the_link()
{
    QFETCH(int, interface);
    QFETCH(int, rs_control);
    QFETCH(int, target);
    QFETCH(bool, enabled);
    QFETCH(int, selected);
    DialogFixture f;
    f.link.interface_kind = interface;
    f.link.rs_control = rs_control;
    f.link.target_address = target;
    // The link fields are set before the dialog is built, so the combo has to take its first state
    // from them.
    DateTimeDialog dialog(f.context);
    dialog.show();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("slave_address"));
    // Addresses 00 to 31 plus the broadcast entry make 33. The index is thus the target address
    // itself, with 32 for broadcast, and no conversion is needed in either direction.
    QCOMPARE(combo->count(), 33);
    QCOMPARE(combo->itemText(0), QStringLiteral("00"));
    QCOMPARE(combo->itemText(31), QStringLiteral("31"));
    QCOMPARE(combo->itemText(32), QStringLiteral("Bloadcast"));
    QCOMPARE(combo->isEnabled(), enabled);
    QCOMPARE(combo->currentIndex(), selected);
    QCOMPARE(f.link.target_address, target);  // kept, whether used or not
    if (enabled) {
        // The combo also writes back: choosing index 17 has to change the shared link data at
        // once, without a Set.
        combo->setCurrentIndex(17);
        QCOMPARE(f.link.target_address, 17);
    }
}

void SettingsDialogTest::client_title_data()
{
    QTest::addColumn<int>("select_number");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    // With -1 the title is a different string, not the client title with its address left out. The
    // other rows keep the trailing space even when no address follows.
    QTest::newRow("nothing selected") << -1 << ""
                                      << "日付＆時刻の設定";
    QTest::newRow("client role") << 0 << ""
                                 << "日付，時刻の設定 ";
    QTest::newRow("server slot 3") << 3 << "192.168.1.20"
                                   << "日付，時刻の設定 192.168.1.20";
    QTest::newRow("beyond the table") << 200 << ""
                                      << "日付，時刻の設定 ";
}

void SettingsDialogTest::client_title()
{
    QFETCH(int, select_number);
    QFETCH(QString, address);
    QFETCH(QString, title);
    DialogFixture f;
    f.link.select_number = select_number;
    // Rows -1 and 200 must not touch the client table. Cast to size_t, -1 would become a huge
    // index, so the range is checked before the cast.
    if (select_number >= 0 && select_number < tqz::kClientSlots)
        f.link.clients[static_cast<std::size_t>(select_number)].address = address.toStdString();
    DateTimeDialog dialog(f.context);
    QCOMPARE(dialog.windowTitle(), title);
}

void SettingsDialogTest::enter_presses_only_a_default_button_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("ends");
    // Enter is id 1: the date and time dialog and the link dialogs end on it; the slave
    // address and server dialogs handle no id 1 (Enter must not start listening).
    QTest::newRow("date and time") << QStringLiteral("date_time") << true;
    QTest::newRow("interface") << QStringLiteral("interface") << true;
    QTest::newRow("slave address") << QStringLiteral("slave_address") << false;
    QTest::newRow("server") << QStringLiteral("server") << false;
    QTest::newRow("glyph list") << QStringLiteral("glyph_list") << false;
    QTest::newRow("glyph editor") << QStringLiteral("glyph_editor") << false;
    QTest::newRow("title editor") << QStringLiteral("titles") << false;
    // The alarm and remote dialogs end on id 1; the Ethernet, send-all and read dialogs
    // handle no id 1, and Enter must not start their runs.
    QTest::newRow("alarm") << QStringLiteral("alarm") << true;
    QTest::newRow("remote") << QStringLiteral("remote") << true;
    QTest::newRow("ethernet") << QStringLiteral("ethernet") << false;
    QTest::newRow("send all") << QStringLiteral("send_all") << false;
    QTest::newRow("read settings") << QStringLiteral("read_settings") << false;
}

void SettingsDialogTest::enter_presses_only_a_default_button()
{
    QFETCH(QString, dialog);
    QFETCH(bool, ends);
    DialogFixture f;
    f.link.interface_kind = 1;
    f.link.client_server = 1;
    const std::unique_ptr<SettingsDialog> opened = open_dialog(dialog, f.context);
    opened->show();
    // The key goes to the dialog itself and not to a child, so no row field or focused button can
    // handle it first.
    QTest::keyClick(opened.get(), Qt::Key_Return);
    // `ends` means that Enter closes the dialog. The checks after this one hold for both kinds:
    // whether it closes or stays, Enter must not listen, send or show a box.
    QCOMPARE(opened->isVisible(), !ends);
    QCOMPARE(f.tcp.listens, 0);
    QVERIFY(f.io.serial_frames.empty() && f.io.tcp_commands.empty());
    QVERIFY(f.ui.boxes.empty());
}

void SettingsDialogTest::keys_on_a_focused_button_press_it_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter (keypad)") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Enter and Space on a focused Set button press that button: its frame is sent and the
// dialog stays open (Enter used to press the dialog's default button instead and close it).
void SettingsDialogTest::keys_on_a_focused_button_press_it()
{
    QFETCH(int, key);
    DialogFixture f;
    DateTimeDialog dialog(f.context, nullptr, kNow);
    dialog.show();
    // Keyboard focus takes effect only in the active window, so the test waits for activation
    // before it moves the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("set_correction"));
    button->setFocus();
    // Confirms that the focus really moved, so that a failure further down is about the key and
    // not about the focus.
    QCOMPARE(dialog.focusWidget(), button);
    // The data column holds a plain int, and the cast selects the keyClick overload that takes a
    // Qt::Key.
    QTest::keyClick(button, static_cast<Qt::Key>(key));
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"TSA\r\n"});
    QVERIFY(dialog.isVisible());
}

void SettingsDialogTest::small_dialogs_fit_their_captions_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char* name : {"slave_address", "interface", "serial", "client_server", "version"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The small dialogs are as wide as their captions need and keep their size.
void SettingsDialogTest::small_dialogs_fit_their_captions()
{
    QFETCH(QString, dialog);
    DialogFixture f;
    f.link.select_number = -1;
    // The pointer is to QDialog because the version dialog is created apart from open_dialog,
    // which returns only settings dialogs.
    std::unique_ptr<QDialog> opened;
    if (dialog == QLatin1String("version"))
        opened = std::make_unique<VersionDialog>();
    else
        opened = open_dialog(dialog, f.context);
    opened->show();
    QVERIFY(QTest::qWaitForWindowExposed(opened.get()));
    // Equal minimum and maximum sizes are how a Qt window is given a fixed size, so this is the
    // check that the operator cannot resize it.
    QCOMPARE(opened->minimumSize(), opened->maximumSize());
    // The window has to be 100 pixels wider than its title text. A title that measures 120 pixels
    // needs a dialog at least 220 wide.
    QVERIFY(opened->width() >= opened->fontMetrics().horizontalAdvance(opened->windowTitle()) + 100);
    QVERIFY(opened->width() >= opened->sizeHint().width());
}

void SettingsDialogTest::every_control_has_an_accessible_name_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char* name :
         {"date_time", "slave_address", "compare", "interface", "serial", "client_server", "client", "server",
          "glyph_list", "glyph_editor", "alarm", "remote", "ethernet", "send_all", "read_settings"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void SettingsDialogTest::every_control_has_an_accessible_name()
{
    QFETCH(QString, dialog);
    DialogFixture f;
    const std::unique_ptr<SettingsDialog> opened = open_dialog(dialog, f.context);
    // Names are collected and compared once at the end, so a failure lists all the unnamed
    // controls of the dialog and not just the first.
    QStringList unnamed;
    for (QWidget* control : opened->findChildren<QWidget*>()) {
        // An editable combo contains a line edit of its own. That inner edit is skipped because
        // the combo around it is checked instead.
        const bool needs_name = qobject_cast<QComboBox*>(control) || qobject_cast<QListWidget*>(control) ||
                                (qobject_cast<QLineEdit*>(control) &&
                                 !qobject_cast<QComboBox*>(control->parent()));
        if (needs_name && control->accessibleName().isEmpty())
            unnamed << control->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    // A combo in a group box is named by the group's title.
    if (auto* combo = opened->findChild<QComboBox*>(QStringLiteral("slave_address")))
        QCOMPARE(combo->accessibleName(), QStringLiteral("スレーブアドレス"));
}

void SettingsDialogTest::choice_row_shows_stores_and_sends()
{
    DialogFixture f;
    f.image.font_size_top = 2;
    // The combo has indexes 0 to 255, so 300 cannot be shown and the selection becomes -1.
    f.image.power_on_page = 300;  // not an entry: no selection
    RowDialog dialog(f.context);
    dialog.show();
    QCOMPARE(dialog.font.box->title(), QStringLiteral("上段文字サイズ"));
    QCOMPARE(dialog.font.combo->accessibleName(), QStringLiteral("上段文字サイズ"));
    QCOMPARE(dialog.font.combo->objectName(), QStringLiteral("font_size_top"));
    QCOMPARE(dialog.font.combo->count(), 3);
    QCOMPARE(dialog.font.combo->currentIndex(), 2);
    QCOMPARE(dialog.font.set->objectName(), QStringLiteral("set_font_size_top"));
    QCOMPARE(dialog.font.set->text(), QStringLiteral("設定"));
    QCOMPARE(dialog.page.combo->currentIndex(), -1);
    QVERIFY(dialog.page.set == nullptr);

    // The first click comes before any edit and has to send the stored 2 as "L". After index 0 is
    // chosen, the second click sends "S".
    dialog.font.set->click();
    dialog.font.combo->setCurrentIndex(0);
    QCOMPARE(f.image.font_size_top, 0);
    dialog.font.set->click();
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"CFSTL\r\n", "CFSTS\r\n"}));
    dialog.page.combo->setCurrentIndex(9);
    QCOMPARE(f.image.power_on_page, 9);
    QVERIFY(f.ui.boxes.empty());
}

void SettingsDialogTest::text_row_shows_stores_and_sends()
{
    DialogFixture f;
    f.image.alarm_hold_time = "010";
    RowDialog dialog(f.context);
    dialog.show();
    QLineEdit* edit = dialog.hold.edit;
    QCOMPARE(edit->text(), QStringLiteral("010"));
    QCOMPARE(edit->maxLength(), 3);
    QCOMPARE(edit->accessibleName(), QStringLiteral("保持時間"));
    // The field already holds three characters, its maximum, so typing without clearing it first
    // would be refused and change nothing.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1234"));
    QCOMPARE(edit->text(), QStringLiteral("123"));
    // Checked before Set is clicked: typing alone stores the text. The fourth key was refused by
    // the length limit, so "123" is stored and not "1234".
    QCOMPARE(f.image.alarm_hold_time, std::string("123"));
    dialog.hold.set->click();
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"ADT123\r\n"}));
}

void SettingsDialogTest::refill_keeps_the_stored_value_and_stores_nothing_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::newRow("in the shorter list") << 5 << 128 << 5;
    // Index 200 does not exist among 128 entries, so nothing is selected, yet the image must keep
    // 200. The later row with 256 entries shows that such a value can be selected again.
    QTest::newRow("beyond the shorter list") << 200 << 128 << -1;
    QTest::newRow("first entry") << 0 << 128 << 0;
    QTest::newRow("back in the longer list") << 200 << 256 << 200;
    QTest::newRow("empty list") << 3 << 0 << -1;
}

void SettingsDialogTest::refill_keeps_the_stored_value_and_stores_nothing()
{
    QFETCH(int, stored);
    QFETCH(int, count);
    QFETCH(int, selected);
    DialogFixture f;
    f.image.power_on_page = stored;
    RowDialog dialog(f.context);
    dialog.show();
    int changes = 0;
    // Connected after the dialog has filled its combo, so only signals caused by the refill are
    // counted. Clearing and filling a combo normally changes its index, and if that were
    // signalled, the row would overwrite the stored value.
    QObject::connect(dialog.page.combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
    RowDialog::refill(dialog.page.combo, RowDialog::pages(count), f.image.power_on_page);
    QCOMPARE(dialog.page.combo->count(), count);
    QCOMPARE(dialog.page.combo->currentIndex(), selected);
    QCOMPARE(f.image.power_on_page, stored);
    QCOMPARE(changes, 0);
    // The operator's choice after a refill stores as before.
    if (count > 1) {
        // Index 1 needs at least two entries, which is why the empty-list row skips this. None of
        // the stored values is 1, so the choice is a real change and must reach the image.
        dialog.page.combo->setCurrentIndex(1);
        QCOMPARE(f.image.power_on_page, 1);
    }
}

void SettingsDialogTest::operator_edits_of_settings_file_fields_mark_the_data_unsaved()
{
    DialogFixture f;
    f.image.power_on_page = 5;
    RowDialog dialog(f.context);
    dialog.show();
    QCOMPARE(f.image.data_present, 0);  // opening marks nothing

    // What is not an edit of a settings-file field marks nothing: a refill, the value the
    // field already holds (a refresh after the device's values were read), a field the file
    // does not keep, a Set.
    RowDialog::refill(dialog.page.combo, RowDialog::pages(128), f.image.power_on_page);
    // The refill left index 5 selected, and setting the current index again emits no change signal
    // in Qt. The same goes for setting a line edit to the text it already shows.
    dialog.page.combo->setCurrentIndex(5);
    dialog.hold.edit->setText(QString::fromStdString(f.image.alarm_hold_time));
    dialog.shown.combo->setCurrentIndex(3);
    // The value is stored even though the mark stays 0, so storing and marking are separate
    // effects of a choice.
    QCOMPARE(f.image.display_page, 3);
    dialog.font.set->click();
    QCOMPARE(f.image.data_present, 0);

    dialog.page.combo->setCurrentIndex(6);
    QCOMPARE(f.image.data_present, 1);
    // The mark is reset because the combo has just set it. Otherwise the check after the Backspace
    // would pass without the text row doing anything.
    f.image.data_present = 0;
    // Backspace counts as an edit only if the field holds text, so this step relies on the
    // fixture's hold time not being empty.
    QTest::keyClick(dialog.hold.edit, Qt::Key_Backspace);
    QCOMPARE(f.image.data_present, 1);
}

void SettingsDialogTest::reply_window_goes_back_to_the_dialog_before()
{
    DialogFixture f;
    f.use_tcp();
    DateTimeDialog first(f.context, nullptr, kNow);
    first.show();
    QCOMPARE(f.reply_windows.current(), &first);
    {
        // A dialog opened from the first one takes the replies, and gives them back when it ends.
        SlaveAddressDialog second(f.context, &first);
        second.show();
        QCOMPARE(f.reply_windows.current(), &second);
        // The second dialog still exists here, so ending it is enough to give the replies back.
        // Its destruction at the end of the block must then leave the first dialog in place, which
        // is checked again after the block.
        second.done(2);
        QCOMPARE(f.reply_windows.current(), &first);
    }
    QCOMPARE(f.reply_windows.current(), &first);

    // The first dialog's Set over TCP/IP: the reply notification reaches it and is dispatched.
    f.io.tcp_replies = {std::string("GO\r\n")};
    first.findChild<QPushButton*>(QStringLiteral("set_date_range"))->click();
    QCOMPARE(f.io.tcp_commands, (std::vector<std::string>{"TSDR1\r\n"}));
    // The notification arrives through the event loop and not within click(), so the check is
    // retried until the box appears.
    QTRY_COMPARE(f.ui.count("Socket ＯＫ"), 1);

    first.done(2);
    QCOMPARE(f.reply_windows.current(), nullptr);
}

void SettingsDialogTest::reply_windows_stack_in_any_closing_order()
{
    DialogFixture f;
    ProbeDialog first(f.context);
    // Held by a pointer so that it can be destroyed while the dialogs created before and after it
    // still exist.
    auto middle = std::make_unique<ProbeDialog>(f.context);
    ProbeDialog top(f.context);
    f.reply_windows.dispatched({});
    QCOMPARE(top.notifications, 1);

    // The middle one goes first (destroyed without done): the top keeps the replies.
    middle.reset();
    QCOMPARE(f.reply_windows.current(), &top);
    top.done(2);
    // The destroyed middle dialog has to be gone from the stack. Otherwise ending the top one
    // would hand the replies to a dialog that no longer exists.
    QCOMPARE(f.reply_windows.current(), &first);
    f.reply_windows.dispatched({});
    QCOMPARE(first.notifications, 1);
    // The top dialog stays at 1: after done() it hears of no further replies, although the object
    // is still alive.
    QCOMPARE(top.notifications, 1);
}

// A step that refuses its setting, as send all does with a title it cannot send: the run
// stops in that tick and stays stopped, even though a late "GO" clears reply_error before the
// next tick would have come.
void SettingsDialogTest::bulk_run_stops_in_the_tick_of_a_refused_step()
{
    DialogFixture f;
    // The run has five steps with a period of 40 ms, hence 20 percent per step and the 200 ms wait
    // further down.
    BulkTestDialog dialog(f.context, 5, 40);
    QList<int> performed;
    dialog.step = [&](tqz::Session& session, int number) {
        performed << number;
        if (number != 2)
            return;
        tqz::show_warning(session.prompter, tqz::kJisWarning);
        tqz::raise_reply_error(session.link);
        // A zero timer fires on the next pass of the event loop, after the current tick has
        // finished but well before the next one 40 ms later. A run that looked at reply_error only
        // at its next tick would find it cleared and carry on with step 3.
        QTimer::singleShot(0, &dialog, [&] {
            f.link.owed.push_back(tqz::owed_reply_of("ADON\r\n"));  // an earlier command's reply
            tqz::dispatch_serial_reply(f.session, "GO\r\n");
        });
    };
    dialog.show();
    QCOMPARE(dialog.start(false, false), tqz::BulkStart::started);
    // The Close button being enabled again is taken as the sign that the run has ended. `finished`
    // cannot serve here, because a stopped run leaves it at 0.
    QVERIFY(QTest::qWaitFor([&] { return dialog.close_button()->isEnabled(); }, 5000));
    QTest::qWait(200);  // five periods: no further tick may come
    QCOMPARE(performed, (QList<int>{1, 2}));
    QVERIFY(!dialog.bulk_running());
    QCOMPARE(dialog.finished, 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.progress_bar()->value(), 2);  // the bar and the box show the refused step
    QCOMPARE(dialog.percent_texts, (QStringList{"20", "40"}));
    // One box only: the refused step's warning. Neither the stop nor the late "GO" adds another.
    QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(tqz::kJisWarning)});
    QCOMPARE(f.link.bulk_busy, 0);
    // Zero shows that the late "GO" really did clear the error, so the run stayed stopped without
    // it.
    QCOMPARE(f.link.reply_error, 0);
}

// An error reply to an earlier single command does not stop the next run before its first
// step.
void SettingsDialogTest::bulk_run_starts_with_an_old_error_cleared()
{
    DialogFixture f;
    // Leaves the link with an error from before the run. The box list is then emptied, so the run
    // starts with no earlier messages recorded.
    tqz::dispatch_serial_reply(f.session, "E3\r\n");
    f.ui.boxes.clear();
    BulkTestDialog dialog(f.context, 3, 20);
    int steps = 0;
    dialog.step = [&](tqz::Session&, int) { ++steps; };
    dialog.show();
    // start() has to drop the old error itself. If it stayed set, the run would end before its
    // first step and `finished` would never reach 1.
    QCOMPARE(dialog.start(true, false), tqz::BulkStart::started);
    QVERIFY(QTest::qWaitFor([&] { return dialog.finished == 1; }, 5000));
    QCOMPARE(steps, 3);
    // Percentages are cut, not rounded: 2 of 3 steps is 66.7 and shows "66". The last step shows
    // three spaces in place of "100".
    QCOMPARE(dialog.percent_texts, (QStringList{"33", "66", "   "}));
}

// Creates the QApplication that widgets need and runs the slots. The .moc file is included after
// it because the class with Q_OBJECT is defined in a .cpp file and not in a header.
QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
