// The dialogs without a device: what they show when they open, that a change is stored at
// once (and written to the preferences where it belongs there), the slave-address combo and
// the client title of the dialog skeleton, and the host list of the TCP/IP client dialog.
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "bulk_test_dialog.h"
#include "link/client_server_dialog.h"
#include "link/commands.h"
#include "link/reply_dispatch.h"
#include "dialogs/device/date_time_dialog.h"
#include "link/interface_dialog.h"
#include "link/ip_address_edit.h"
#include "model/preferences.h"
#include "link/serial_port_dialog.h"
#include "dialogs/device/slave_address_dialog.h"
#include "link/tcp_client_dialog.h"
#include "link/tcp_server_dialog.h"
#include "test_environment.h"

namespace {

// Reads the item texts in index order, so one QCOMPARE against a literal list checks the count,
// the order and the padding of the texts together.
QStringList entries(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Reads the preferences file itself rather than the link state in memory, so a match shows that
// the value was written. A key that is not in the file gives an empty optional.
std::optional<std::string> stored(const TestEnvironment& env, std::string_view key)
{
    return tqz::read_preference(env.preferences_file(), key);
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and around each data row, so a row
// starts with a fresh environment and application and sees no settings of the row before. Tests
// change the link and image state first and construct the dialog afterwards, because the dialogs
// take up that state when they open.
class DialogTest : public QObject {
    Q_OBJECT

private slots:
    // Several tests close their only visible window and go on. With Qt's default that close could
    // ask the application to quit in the middle of the test program.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void date_time_dialog_opens_on_the_pc_clock_data();
    void date_time_dialog_opens_on_the_pc_clock();
    void date_time_dialog_stores_changes_at_once();
    void slave_address_combo_follows_the_link_data();
    void slave_address_combo_follows_the_link();
    void client_title_data();
    void client_title();
    void slave_address_dialog();
    void enter_presses_only_a_default_button_data();
    void enter_presses_only_a_default_button();
    void link_dialogs_store_and_write_at_once_data();
    void link_dialogs_store_and_write_at_once();
    void link_dialogs_are_locked_while_connected();
    void client_dialog_keeps_the_host_list();
    void bulk_run_stops_in_the_tick_of_a_refused_step();
    void bulk_run_starts_with_an_old_error_cleared();

private:
    // Declared before app_, because members are destroyed in reverse order: the application goes
    // before the environment that started it, even if cleanup() did not run.
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<Application> app_;
};

// use_tcp() has to come before start_application() so that the application starts with the TCP/IP
// interface. Later tests rely on this: interface_kind is 1 and nothing is connected. A failed
// QVERIFY here makes Qt skip the test function.
void DialogTest::init()
{
    env_ = std::make_unique<TestEnvironment>();
    env_->use_tcp();
    app_ = env_->start_application();
    QVERIFY(app_);
}

// Undoes init() in reverse order: the application first, then the environment it was started from.
void DialogTest::cleanup()
{
    app_.reset();
    env_.reset();
}

// The expected numbers are combo indexes, not the date's own values: year minus 2000, month minus
// 1, day minus 1, and the time fields unchanged. 2024-03-05 09:07:58 therefore becomes 24, 2, 4,
// 9, 7, 58. The year 1999 has no entry and gives -1, while the other five fields still select
// theirs.
void DialogTest::date_time_dialog_opens_on_the_pc_clock_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<int>>("selected");  // year, month, day, hour, minute, second
    QTest::newRow("2024-03-05 09:07:58") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 58))
                                         << QList<int>{24, 2, 4, 9, 7, 58};
    QTest::newRow("last second of 2099") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 58))
                                         << QList<int>{99, 11, 30, 23, 59, 58};
    QTest::newRow("a year before 2000") << QDateTime(QDate(1999, 1, 1), QTime(0, 0, 0))
                                        << QList<int>{-1, 0, 0, 0, 0, 0};
}

// Passes the clock time in through the constructor, so the result does not depend on when the test
// runs. The three date settings are put into the image first and must show up as the indexes 4, 1
// and 0 in their combos.
void DialogTest::date_time_dialog_opens_on_the_pc_clock()
{
    QFETCH(QDateTime, now);
    QFETCH(QList<int>, selected);
    app_->image().date_range = 4;
    app_->image().date_display = 1;
    app_->image().date_size = 0;
    DateTimeDialog dialog(*app_, nullptr, now);
    dialog.show();
    const QStringList names{"year", "month", "day", "hour", "minute", "second"};
    // The order of the names must match the order of the numbers in the data rows, since both
    // lists are walked with the same index.
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(dialog.findChild<QComboBox*>(names[i])->currentIndex(), selected[i]);
    const auto* year = dialog.findChild<QComboBox*>(QStringLiteral("year"));
    // One hundred entries from 2000 to 2099 make the index equal to the year minus 2000, and leave
    // any year outside that range without a selection.
    QCOMPARE(year->count(), 100);
    QCOMPARE(year->itemText(0), QStringLiteral("2000"));
    QCOMPARE(year->itemText(99), QStringLiteral("2099"));
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("month"))).first(), QStringLiteral("1"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("day"))->count(), 31);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("hour"))->itemText(0), QStringLiteral("0"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("minute"))->count(), 60);
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("date_range"))),
             (QStringList{"年月日時分秒", "年月日時分　", "年月日　　　", "　月日時分秒", "　月日時分　", "　月日　　　",
                          "　　　時分秒", "　　　時分　"}));
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("date_display"))), (QStringList{"OFF", "ON "}));
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("date_size"))), (QStringList{"SMALL ", "NORMAL"}));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("date_range"))->currentIndex(), 4);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("date_display"))->currentIndex(), 1);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("date_size"))->currentIndex(), 0);

    // The year's Set sends nothing while the year has no selection (a send on this
    // unconnected TCP/IP link would show "Socket が接続されていません").
    dialog.findChild<QPushButton*>(QStringLiteral("set_year"))->click();
    // Two rows expect one box and the 1999 row expects none. The literals are unsigned because a
    // non-constant int inside the braces would be a narrowing conversion to size_t and would not
    // compile.
    QCOMPARE(env_->ui->boxes.size(), std::size_t{selected[0] < 0 ? 0u : 1u});
}

// Changes the combos without pressing any Set button and then looks in the image. On this
// unconnected link a send would put up a box, so the empty box list at the end shows that neither
// the changes nor the closing tried to send.
void DialogTest::date_time_dialog_stores_changes_at_once()
{
    DateTimeDialog dialog(*app_, nullptr, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 58)));
    dialog.show();
    dialog.findChild<QComboBox*>(QStringLiteral("date_range"))->setCurrentIndex(7);
    dialog.findChild<QComboBox*>(QStringLiteral("date_display"))->setCurrentIndex(1);
    dialog.findChild<QComboBox*>(QStringLiteral("date_size"))->setCurrentIndex(1);
    dialog.findChild<QComboBox*>(QStringLiteral("hour"))->setCurrentIndex(3);
    QCOMPARE(app_->image().date_range, 7);
    QCOMPARE(app_->image().date_display, 1);
    QCOMPARE(app_->image().date_size, 1);
    dialog.done(2);
    QVERIFY(env_->ui->boxes.empty());  // closing sends nothing
    QCOMPARE(app_->image().date_range, 7);
}

// The combo is usable only with interface 0 and rs_control 1. Entries 0 to 31 are the addresses
// themselves and entry 32 is the broadcast, so address and index are the same number. In the other
// two rows the combo is disabled with no selection, index -1.
void DialogTest::slave_address_combo_follows_the_link_data()
{
    QTest::addColumn<int>("interface");
    QTest::addColumn<int>("rs_control");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("selected");
    QTest::newRow("RS-485 address 5") << 0 << 1 << 5 << true << 5;
    QTest::newRow("RS-485 broadcast") << 0 << 1 << 32 << true << 32;
    QTest::newRow("RS-232C") << 0 << 0 << 5 << false << -1;
    QTest::newRow("TCP/IP") << 1 << 1 << 5 << false << -1;
}

// The link fields are set before the dialog is built, since the combo's state is checked without
// any later update.
void DialogTest::slave_address_combo_follows_the_link()
{
    QFETCH(int, interface);
    QFETCH(int, rs_control);
    QFETCH(int, target);
    QFETCH(bool, enabled);
    QFETCH(int, selected);
    app_->link().interface_kind = interface;
    app_->link().rs_control = rs_control;
    app_->link().target_address = target;
    DateTimeDialog dialog(*app_);
    dialog.show();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("slave_address"));
    QCOMPARE(combo->count(), 33);
    QCOMPARE(combo->itemText(0), QStringLiteral("00"));
    QCOMPARE(combo->itemText(31), QStringLiteral("31"));
    QCOMPARE(combo->itemText(32), QStringLiteral("Bloadcast"));
    QCOMPARE(combo->isEnabled(), enabled);
    QCOMPARE(combo->currentIndex(), selected);
    // Guards against the empty selection of a disabled combo being written back: with TCP/IP the
    // index is -1, but the stored address must still be 5.
    QCOMPARE(app_->link().target_address, target);  // kept, whether used or not
    if (enabled) {
        // 17 differs from both starting addresses, 5 and 32, so the comparison can only pass if
        // the change was stored.
        combo->setCurrentIndex(17);
        QCOMPARE(app_->link().target_address, 17);
    }
}

// Only a negative selection gives the plain title. Any other row gives the second wording followed
// by a space and the slot's address, so an empty address leaves the space at the end. A number
// past the table must read as an empty address.
void DialogTest::client_title_data()
{
    QTest::addColumn<int>("select_number");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("nothing selected") << -1 << "" << "日付＆時刻の設定";
    QTest::newRow("client role") << 0 << "" << "日付，時刻の設定 ";
    QTest::newRow("server slot 3") << 3 << "192.168.1.20" << "日付，時刻の設定 192.168.1.20";
    QTest::newRow("beyond the table") << 200 << "" << "日付，時刻の設定 ";
}

void DialogTest::client_title()
{
    QFETCH(int, select_number);
    QFETCH(QString, address);
    QFETCH(QString, title);
    app_->link().select_number = select_number;
    // Keeps the test itself from indexing outside the client table for -1 and 200. The dialog
    // still gets those numbers through select_number and has to cope with them.
    if (select_number >= 0 && select_number < tqz::kClientSlots)
        app_->link().clients[static_cast<std::size_t>(select_number)].address = address.toStdString();
    DateTimeDialog dialog(*app_);
    QCOMPARE(dialog.windowTitle(), title);
}

void DialogTest::slave_address_dialog()
{
    app_->link().target_address = 32;
    // Not zero beforehand, so that the 0 checked below shows that opening the dialog reset the
    // count.
    app_->link().corner_clicks = 4;
    app_->link().select_number = -1;
    SlaveAddressDialog dialog(*app_);
    dialog.show();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("slave_address"));
    QVERIFY(combo->isEnabled());  // even on TCP/IP
    QCOMPARE(combo->currentText(), QStringLiteral("Bloadcast"));
    QCOMPARE(app_->link().corner_clicks, 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("スレーブアドレスの設定"));
    combo->setCurrentIndex(9);
    QCOMPARE(app_->link().target_address, 9);
    app_->link().select_number = 0;
    // The title is settled in the constructor, so a temporary that is never shown is enough. Slot
    // 0 has no address here, which leaves only the trailing space.
    QCOMPARE(SlaveAddressDialog(*app_).windowTitle(), QStringLiteral("スレーブアドレスの設定 "));
}

void DialogTest::enter_presses_only_a_default_button_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("ends");
    // Enter is id 1: the date and time dialog and the link dialogs end on it; the slave
    // address and server dialogs handle no id 1 (Enter must not start listening).
    QTest::newRow("date and time") << QStringLiteral("date_time") << true;
    QTest::newRow("interface") << QStringLiteral("interface") << true;
    QTest::newRow("slave address") << QStringLiteral("slave_address") << false;
    QTest::newRow("server") << QStringLiteral("server") << false;
}

// The four dialogs are held through QDialog because only showing, the key press and visibility
// matter here. Any name other than the first three opens the server dialog, so a new data row
// needs its own branch.
void DialogTest::enter_presses_only_a_default_button()
{
    QFETCH(QString, dialog);
    QFETCH(bool, ends);
    std::unique_ptr<QDialog> opened;
    if (dialog == QStringLiteral("date_time"))
        opened = std::make_unique<DateTimeDialog>(*app_, nullptr, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 58)));
    else if (dialog == QStringLiteral("interface"))
        opened = std::make_unique<InterfaceDialog>(*app_);
    else if (dialog == QStringLiteral("slave_address"))
        opened = std::make_unique<SlaveAddressDialog>(*app_);
    else
        opened = std::make_unique<TcpServerDialog>(*app_);
    opened->show();
    QTest::keyClick(opened.get(), Qt::Key_Return);
    // Visibility is the opposite of the row's "ends" flag. The two checks after it hold for every
    // row: Enter neither starts the server listening nor brings up a box.
    QCOMPARE(opened->isVisible(), !ends);
    QVERIFY(!app_->tcp().listening());
    QVERIFY(env_->ui->boxes.empty());
}

// The number is the combo index, and the same number is expected in the file: COM 3 is stored as
// 2. The interface row picks 0 because init() leaves that setting at 1, and choosing the index a
// combo already has emits no change signal.
void DialogTest::link_dialogs_store_and_write_at_once_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::newRow("interface") << "interface" << "interface" << QStringList{"RS-232C/485", "TCP/IP"} << 0 << "Interface";
    QTest::newRow("COM 3") << "serial" << "com_port"
                           << QStringList{"COM 1", "COM 2", "COM 3", "COM 4", "COM 5", "COM 6"} << 2 << "com_port";
    QTest::newRow("RS-485") << "serial" << "rs_control" << QStringList{"RS-232C", "RS-485"} << 1 << "rs_control";
    QTest::newRow("server") << "client_server" << "client_server" << QStringList{"Client", "Server"} << 1
                            << "ClientServer";
}

// Opens the dialog that holds the combo, changes the combo once and compares the file and the link
// state with the new index. Both are checked before "set" is pressed, so the change alone must
// have stored them; the button is only expected to close the dialog.
void DialogTest::link_dialogs_store_and_write_at_once()
{
    QFETCH(QString, dialog);
    QFETCH(QString, combo);
    QFETCH(QStringList, entries);
    QFETCH(int, index);
    QFETCH(QString, key);
    app_->link().corner_clicks = 3;
    std::unique_ptr<SettingsDialog> opened;
    if (dialog == QLatin1String("interface"))
        opened = std::make_unique<InterfaceDialog>(*app_);
    else if (dialog == QLatin1String("serial"))
        opened = std::make_unique<SerialPortDialog>(*app_);
    else
        opened = std::make_unique<ClientServerDialog>(*app_);
    opened->show();
    QCOMPARE(app_->link().corner_clicks, 0);
    auto* box = opened->findChild<QComboBox*>(combo);
    // The local list from QFETCH hides the helper function of the same name, so the helper needs
    // the global qualifier.
    QCOMPARE(::entries(box), entries);
    QVERIFY(box->isEnabled());
    box->setCurrentIndex(index);
    QCOMPARE(stored(*env_, key.toStdString()), std::to_string(index));
    const tqz::LinkState& link = app_->link();
    // Picks the link field that belongs to the row's combo. Every name not listed falls through to
    // client_server, so a new combo must be added here as well.
    const int field = combo == QLatin1String("interface")   ? link.interface_kind
                      : combo == QLatin1String("com_port")  ? link.com_port
                      : combo == QLatin1String("rs_control") ? link.rs_control
                                                             : link.client_server;
    QCOMPARE(field, index);
    QVERIFY(!app_->serial().is_open());  // nothing is opened or reopened
    opened->findChild<QPushButton*>(QStringLiteral("set"))->click();
    QVERIFY(!opened->isVisible());
    QVERIFY(env_->ui->boxes.empty());
}

// While TCP/IP is connected, the interface and role combos are disabled and show no selection,
// whereas the COM port can still be chosen.
void DialogTest::link_dialogs_are_locked_while_connected()
{
    app_->link().tcp_connected = 1;
    InterfaceDialog interface(*app_);
    auto* kind = interface.findChild<QComboBox*>(QStringLiteral("interface"));
    QVERIFY(!kind->isEnabled());
    QCOMPARE(kind->currentIndex(), -1);
    ClientServerDialog role(*app_);
    auto* client_server = role.findChild<QComboBox*>(QStringLiteral("client_server"));
    QVERIFY(!client_server->isEnabled());
    QCOMPARE(client_server->currentIndex(), -1);
    SerialPortDialog serial(*app_);
    QVERIFY(serial.findChild<QComboBox*>(QStringLiteral("com_port"))->isEnabled());
    QCOMPARE(app_->link().interface_kind, 1);
    // Showing no selection must not be stored as a choice of -1. The key may be absent, or it may
    // still hold the 1 of the TCP/IP setting.
    QVERIFY(!stored(*env_, "Interface").has_value() || stored(*env_, "Interface") == std::string("1"));
}

void DialogTest::client_dialog_keeps_the_host_list()
{
    TcpClientDialog dialog(*app_);
    dialog.show();
    auto* address = dialog.findChild<IpAddressEdit*>(QStringLiteral("host_address"));
    auto* hosts = dialog.findChild<QListWidget*>(QStringLiteral("host_list"));
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("add"));
    auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("delete"));
    // Each byte of a host address has a preference key of its own, built from the entry's index
    // and the byte's position from 0 to 3.
    const auto key = [this](int entry, int byte) { return stored(*env_, tqz::host_key(entry, byte)); };

    address->set_address({192, 168, 1, 10});
    add->click();
    QCOMPARE(stored(*env_, "list_count"), std::string("1"));
    QCOMPARE(key(0, 0), std::string("192"));
    QCOMPARE(key(0, 1), std::string("168"));
    QCOMPARE(key(0, 2), std::string("1"));
    QCOMPARE(key(0, 3), std::string("10"));
    // The list pads each byte to three digits with zeros and puts a space before each dot, so 1
    // and 10 appear as 001 and 010. The file keeps the plain numbers.
    QCOMPARE(hosts->item(0)->text(), QStringLiteral("192 .168 .001 .010"));
    address->set_address({10, 0, 0, 2});
    add->click();
    address->set_address({172, 16, 5, 3});
    add->click();
    QCOMPARE(app_->link().list_count, 3);

    // Delete with nothing highlighted changes nothing, also when an entry has the focus (as
    // after tabbing into the list).
    hosts->setCurrentRow(-1);
    remove->click();
    QCOMPARE(hosts->count(), 3);
    // NoUpdate moves the current row to 2 without selecting it. The delete must therefore go by
    // the selection; going by the current row would remove the third host here.
    hosts->setCurrentRow(2, QItemSelectionModel::NoUpdate);
    remove->click();
    QCOMPARE(hosts->count(), 3);
    QCOMPARE(app_->link().list_count, 3);

    // Deleting the first host moves the others up and rewrites their keys; the keys of the
    // former last index stay in the file.
    app_->link().select_number = 1;
    hosts->setCurrentRow(0);
    remove->click();
    QCOMPARE(stored(*env_, "list_count"), std::string("2"));
    QCOMPARE(key(0, 0), std::string("10"));
    QCOMPARE(key(1, 0), std::string("172"));
    QCOMPARE(key(2, 0), std::string("172"));
    QCOMPARE(hosts->count(), 2);
    QCOMPARE(hosts->item(1)->text(), QStringLiteral("172 .016 .005 .003"));
    QCOMPARE(app_->link().select_number, 1);
    QCOMPARE(app_->link().host_list[1], (tqz::Ipv4{172, 16, 5, 3}));
    // Nothing is highlighted after a delete: a second press deletes nothing.
    remove->click();
    QCOMPARE(hosts->count(), 2);

    // A double-click selects the host to connect to.
    address->clear();
    // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to the
    // list widget. The address field was emptied just before, so what it shows after the
    // double-click can only come from that click.
    const QRect rect = hosts->visualItemRect(hosts->item(0));
    QTest::mouseClick(hosts->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(app_->link().select_number, 1);  // a single click only highlights
    QTest::mouseDClick(hosts->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(app_->link().select_number, 0);
    QCOMPARE(stored(*env_, "select_number"), std::string("0"));
    QCOMPARE(address->address(), (tqz::Ipv4{10, 0, 0, 2}));

    // The port is stored as it is typed and written when the dialog closes.
    auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("port"));
    QCOMPARE(port->text(), QStringLiteral("09004"));
    QCOMPARE(port->maxLength(), 5);
    port->setText(QStringLiteral("10001"));
    QCOMPARE(app_->image().port_number, std::string("10001"));
    // Typing has already changed the image, but the key must not be in the file until "set" closes
    // the dialog.
    QVERIFY(!stored(*env_, "p_port_number").has_value());
    dialog.findChild<QPushButton*>(QStringLiteral("set"))->click();
    QCOMPARE(stored(*env_, "p_port_number"), std::string("10001"));

    // "切断" while not connected does nothing.
    TcpClientDialog again(*app_);
    // The second dialog is filled from the application's link state: the two hosts left in the
    // list, and the address of host 0, which the double-click selected.
    QCOMPARE(again.findChild<QListWidget*>(QStringLiteral("host_list"))->count(), 2);
    QCOMPARE(again.findChild<IpAddressEdit*>(QStringLiteral("host_address"))->address(), (tqz::Ipv4{10, 0, 0, 2}));
    QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("disconnect"))->isEnabled());
    QVERIFY(env_->ui->boxes.empty());
}

// A step that refuses its setting, as send all does with a title it cannot send: the run
// stops in that tick and stays stopped, even though a late "GO" clears reply_error before the
// next tick would have come.
void DialogTest::bulk_run_stops_in_the_tick_of_a_refused_step()
{
    // Five steps with a period of 40 ms. That leaves time for the queued "GO" to arrive between
    // the tick of step 2 and the tick that would run step 3.
    BulkTestDialog dialog(*app_, 5, 40);
    QList<int> performed;
    dialog.step = [&](tqz::Session& session, int number) {
        performed << number;
        // Step 1 passes without error, so the run is shown to be going before step 2 refuses.
        if (number != 2)
            return;
        tqz::show_warning(session.prompter, tqz::kJisWarning);
        tqz::raise_reply_error(session.link);
        // A timer of 0 ms runs only after control is back in the event loop, that is, after the
        // tick of step 2 has finished. If the run looked at reply_error only in its next tick, it
        // would find it cleared and carry on.
        QTimer::singleShot(0, &dialog, [&] { tqz::dispatch_serial_reply(app_->session(), "GO\r\n"); });
    };
    dialog.show();
    QCOMPARE(dialog.start(false, false), tqz::BulkStart::started);
    // The close button becoming enabled is the sign that the run has ended; the wait gives up
    // after 5 seconds.
    QVERIFY(QTest::qWaitFor([&] { return dialog.close_button()->isEnabled(); }, 5000));
    QTest::qWait(200);  // five periods: no further tick may come
    QCOMPARE(performed, (QList<int>{1, 2}));
    QVERIFY(!dialog.bulk_running());
    // This count goes up when a run goes through, as the next test shows, so it must stay 0 after
    // a stop.
    QCOMPARE(dialog.finished, 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.progress_bar()->value(), 2);  // the bar and the box show the refused step
    // Step 1 of 5 is 20 percent and step 2 is 40. The blank that ends a complete run must not
    // follow.
    QCOMPARE(dialog.percent_texts, (QStringList{"20", "40"}));
    QCOMPARE(env_->ui->count(std::string(tqz::kJisWarning)), 1);
    QCOMPARE(app_->link().bulk_busy, 0);
    QCOMPARE(app_->link().reply_error, 0);
}

// An error reply to an earlier single command does not stop the next run before its first
// step.
void DialogTest::bulk_run_starts_with_an_old_error_cleared()
{
    // Sent outside any run, so the error it raises is still set when the run below starts.
    tqz::dispatch_serial_reply(app_->session(), "E3\r\n");
    env_->ui->boxes.clear();
    BulkTestDialog dialog(*app_, 3, 20);
    int steps = 0;
    dialog.step = [&](tqz::Session&, int) { ++steps; };
    dialog.show();
    QCOMPARE(dialog.start(true, false), tqz::BulkStart::started);
    QVERIFY(QTest::qWaitFor([&] { return dialog.finished == 1; }, 5000));
    QCOMPARE(steps, 3);
    // Percentages are cut off, not rounded: 1 of 3 gives 33 and 2 of 3 gives 66. The last step
    // shows three blanks instead of 100.
    QCOMPARE(dialog.percent_texts, (QStringList{"33", "66", "   "}));
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
