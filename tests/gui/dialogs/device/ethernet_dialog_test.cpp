// The Ethernet settings dialog in process on a fake link: what it shows, the frame of each
// Set button, the refusal of an address or port that does not fit, the read run and its last
// interval, and the broadcast address on which no device would answer the reads.
#include <memory>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "event_wait.h"
#include "gui/dialogs/device/ethernet_dialog.h"
#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "gui/link/ip_address_edit.h"

namespace {

// Drives EthernetDialog through a DialogFixture that supplies the settings image, the link state,
// the recorded serial frames and the recorded message boxes. A test sets image or link values
// before it builds the dialog, finds controls by object name, acts on them, then compares frames,
// boxes and image. Table-driven tests take their rows from the slot with the same name plus _data.
// The read-run tests shorten the step period and let the event loop turn until the dialog reports
// that the run has ended.
QStringList entries(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Gives null when no child of this type has the name, so the object names set in the dialog and
// the strings used here have to change together.
IpAddressEdit* address_edit(const QDialog& dialog, const QString& name)
{
    return dialog.findChild<IpAddressEdit*>(name);
}

// The control showing `parts`. Its own fields keep most bad parts out while the operator
// types; the dialog refuses whatever it shows that still does not fit.
void type_address(IpAddressEdit* edit, const QStringList& parts)
{
    // setText does not consult a validator, so 300 or an empty part reaches the dialog just as
    // given. value(i) yields an empty string if the list is shorter than four.
    for (int i = 0; i < 4; ++i)
        edit->field(i)->setText(parts.value(i));
}

QPushButton* button(const QDialog& dialog, const QString& name)
{
    return dialog.findChild<QPushButton*>(name);
}

}  // namespace

// Qt Test finds the tests as private slots and runs X once per row of X_data; a name in QFETCH
// must match an addColumn name and type. Each test declares its fixture before its dialog, so the
// dialog is destroyed first, while the context it was built on still exists.
class EthernetDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. By default Qt quits the application when the last visible window
    // closes, yet one test closes its sole dialog and then starts another run that needs the event
    // loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void shows_the_stored_values();
    void set_buttons_data();
    void set_buttons();
    void address_is_stored_only_when_set_and_when_it_fits_data();
    void address_is_stored_only_when_set_and_when_it_fits();
    void port_is_sent_only_as_a_number_from_1_to_65535_data();
    void port_is_sent_only_as_a_number_from_1_to_65535();
    void edits_mark_the_data_unsaved_data();
    void edits_mark_the_data_unsaved();
    void read_run_sends_ten_reads_and_shows_what_came_back();
    void closing_in_the_last_interval_leaves_no_run_behind();
    void read_run_is_refused_on_the_broadcast_address();
};

void EthernetDialogTest::shows_the_stored_values()
{
    DialogFixture f;
    f.image.eth_ip_address = {192, 168, 1, 3};
    f.image.eth_gateway = {10, 0, 0, 254};
    f.image.eth_active_address = {172, 16, 0, 9};
    f.image.eth_subnet_class = 1;
    f.image.eth_connection_try = 1;
    f.image.eth_keep_alive = 0;
    // The image holds the combo index, not the number shown: 2 selects the third entry, \" 3\".
    f.image.eth_time_register = 2;
    // The port is kept as text, so its leading zero has to survive into the line edit.
    f.image.port_number = "09004";
    f.image.eth_mac_address = "00-11-22-33-44-55";
    f.image.firmware_version = "1.32";
    // Starts above zero so that the 0 checked after opening proves the dialog reset the count.
    f.link.corner_clicks = 3;
    // The window title depends on this number: -1 gives the short title here, 0 the longer one at
    // the end of the test.
    f.link.select_number = -1;
    EthernetDialog dialog(f.context);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("プロトコル"));
    QCOMPARE(f.link.corner_clicks, 0);
    QCOMPARE(EthernetDialog::address_text(address_edit(dialog, "ip_address")), QStringLiteral("192.168.1.3"));
    QCOMPARE(EthernetDialog::address_text(address_edit(dialog, "gateway_address")),
             QStringLiteral("10.0.0.254"));
    QCOMPARE(EthernetDialog::address_text(address_edit(dialog, "active_address")),
             QStringLiteral("172.16.0.9"));
    const auto* subnet = dialog.findChild<QComboBox*>(QStringLiteral("subnet_mask"));
    QCOMPARE(entries(subnet), (QStringList{"Class A", "Class B", "Class C"}));
    QCOMPARE(subnet->currentIndex(), 1);
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("connection_try"))),
             (QStringList{"OFF", "ON "}));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("connection_try"))->currentIndex(), 1);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("keep_alive"))->currentIndex(), 0);
    const auto* time_register = dialog.findChild<QComboBox*>(QStringLiteral("time_register"));
    QCOMPARE(entries(time_register), (QStringList{" 1", " 2", " 3", " 4", " 5", " 6"}));
    QCOMPARE(time_register->currentIndex(), 2);
    const auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("port_number"));
    QCOMPARE(port->text(), QStringLiteral("09004"));
    QCOMPARE(port->maxLength(), 5);
    const auto* mac = dialog.findChild<QLineEdit*>(QStringLiteral("mac_address"));
    QCOMPARE(mac->text(), QStringLiteral("00-11-22-33-44-55"));
    QVERIFY(mac->isReadOnly());
    const auto* version = dialog.findChild<QLineEdit*>(QStringLiteral("version_number"));
    QCOMPARE(version->text(), QStringLiteral("1.32"));
    QVERIFY(version->isReadOnly());
    // This dialog offers no slave address; the frames take the one already held by the link.
    QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("slave_address")));
    QVERIFY(!dialog.percent_box());  // a progress bar without percentage
    QCOMPARE(dialog.progress_bar()->maximum(), tqz::kEthernetReadSteps);
    // Opening the dialog must not talk to the device, even though it fills every control from the
    // image.
    QVERIFY(f.io.serial_frames.empty());

    f.link.select_number = 0;
    // The title is settled in the constructor, so a temporary dialog that is never shown is enough
    // to read it.
    QCOMPARE(EthernetDialog(f.context).windowTitle(), QStringLiteral("プロトコルの設定 "));
}

void EthernetDialogTest::set_buttons_data()
{
    QTest::addColumn<QString>("combo");  // chosen before the press (empty: as opened)
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame");
    // Rows with an empty combo press Set on what a fresh fixture shows, so they also pin its
    // defaults: class C, connection try off, time register 6, address 0.0.0.0.
    QTest::newRow("subnet class C") << "" << 0 << "set_subnet_mask"
                                    << "ESMC\r\n";
    QTest::newRow("subnet class A") << "subnet_mask" << 0 << "set_subnet_mask"
                                    << "ESMA\r\n";
    QTest::newRow("port as opened") << "" << 0 << "set_port_number"
                                    << "EPN09004\r\n";
    QTest::newRow("connection try off") << "" << 0 << "set_connection_try"
                                        << "ECTOF\r\n";
    QTest::newRow("connection try on") << "connection_try" << 1 << "set_connection_try"
                                       << "ECTON\r\n";
    QTest::newRow("keep alive on") << "keep_alive" << 1 << "set_keep_alive"
                                   << "EKAON\r\n";
    QTest::newRow("time register 6") << "" << 0 << "set_time_register"
                                     << "ETR6\r\n";
    // The frame carries the index plus one: index 0 goes out as ETR1, and the default, the last of
    // six entries, as ETR6.
    QTest::newRow("time register 1") << "time_register" << 0 << "set_time_register"
                                     << "ETR1\r\n";
    // Each address part is padded to three digits. An all-zero address is accepted, unlike port 0.
    QTest::newRow("ip address 0.0.0.0") << "" << 0 << "set_ip_address"
                                        << "EIA000.000.000.000\r\n";
}

void EthernetDialogTest::set_buttons()
{
    QFETCH(QString, combo);
    QFETCH(int, index);
    // This local hides the helper function of the same name, which is why the press below is
    // written ::button.
    QFETCH(QString, button);
    QFETCH(QString, frame);
    DialogFixture f;
    // With this call each frame starts with the two-character address, so class C becomes 12ESMC.
    // Tests that leave it out expect the bare command.
    f.use_serial(1, 12);  // the slave address chosen in another dialog
    EthernetDialog dialog(f.context);
    dialog.show();
    if (!combo.isEmpty())
        dialog.findChild<QComboBox*>(combo)->setCurrentIndex(index);
    ::button(dialog, button)->click();
    // Comparing the whole list also proves that one press sends one frame and that changing the
    // combo beforehand sent none.
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"12" + frame.toStdString()}));
    QVERIFY(f.ui.boxes.empty());
}

void EthernetDialogTest::address_is_stored_only_when_set_and_when_it_fits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("frame");  // empty: refused
    QTest::newRow("ip") << "ip_address" << QStringList{"192", "168", "1", "3"} << "EIA192.168.001.003\r\n";
    QTest::newRow("gateway") << "gateway_address" << QStringList{"10", "0", "0", "254"}
                             << "EGA010.000.000.254\r\n";
    QTest::newRow("active") << "active_address" << QStringList{"255", "255", "255", "0"}
                            << "EAA255.255.255.000\r\n";
    // 300 would go out as 044 if it wrapped into a byte.
    QTest::newRow("part above 255") << "ip_address" << QStringList{"192", "168", "1", "300"} << "";
    QTest::newRow("999") << "gateway_address" << QStringList{"999", "0", "0", "1"} << "";
    // An empty part must be refused, not read as 0, which is what a plain toInt would make of it.
    QTest::newRow("empty part") << "active_address" << QStringList{"10", "", "0", "1"} << "";
}

void EthernetDialogTest::address_is_stored_only_when_set_and_when_it_fits()
{
    QFETCH(QString, control);
    QFETCH(QStringList, typed);
    QFETCH(QString, frame);
    DialogFixture f;
    // A full copy, so that after a refusal all three addresses can be compared, not just the one
    // being set.
    const tqz::ConfigImage before = f.image;
    EthernetDialog dialog(f.context);
    dialog.show();
    type_address(address_edit(dialog, control), typed);
    QVERIFY(f.image.eth_ip_address == before.eth_ip_address);  // typing stores nothing
    ::button(dialog, QStringLiteral("set_") + control)->click();
    if (frame.isEmpty()) {
        QVERIFY(f.io.serial_frames.empty());
        QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(tqz::kAddressError)});
        QVERIFY(f.image.eth_ip_address == before.eth_ip_address);
        QVERIFY(f.image.eth_gateway == before.eth_gateway);
        QVERIFY(f.image.eth_active_address == before.eth_active_address);
        return;
    }
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{frame.toStdString()}));
    QVERIFY(f.ui.boxes.empty());
    // Refused rows have returned above, so each part here is a number from 0 to 255 and the casts
    // lose nothing.
    const tqz::Ipv4 expected{
        static_cast<std::uint8_t>(typed[0].toInt()), static_cast<std::uint8_t>(typed[1].toInt()),
        static_cast<std::uint8_t>(typed[2].toInt()), static_cast<std::uint8_t>(typed[3].toInt())};
    // Picks the image field that belongs to the row's control; a value stored under another
    // address would leave this one unequal to what was typed.
    const tqz::Ipv4& stored = control == QLatin1String("ip_address")        ? f.image.eth_ip_address
                              : control == QLatin1String("gateway_address") ? f.image.eth_gateway
                                                                            : f.image.eth_active_address;
    QVERIFY(stored == expected);
}

void EthernetDialogTest::port_is_sent_only_as_a_number_from_1_to_65535_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("frame");  // empty: refused
    // The number is padded to five digits: 9004 goes out as 09004 and 1 as 00001.
    QTest::newRow("9004") << "9004"
                          << "EPN09004\r\n";
    QTest::newRow("1") << "1"
                       << "EPN00001\r\n";
    QTest::newRow("65535") << "65535"
                           << "EPN65535\r\n";
    // One past the largest 16-bit value; cut to 16 bits it would become 0.
    QTest::newRow("65536") << "65536"
                           << "";
    QTest::newRow("0") << "0"
                       << "";
    QTest::newRow("empty") << ""
                           << "";
    // Four characters fit the field's limit of five, so the space gets in and Set has to refuse
    // it; it is not trimmed to 123.
    QTest::newRow("trailing space") << "123 "
                                    << "";
    QTest::newRow("letters") << "80ab"
                             << "";
}

void EthernetDialogTest::port_is_sent_only_as_a_number_from_1_to_65535()
{
    QFETCH(QString, typed);
    QFETCH(QString, frame);
    DialogFixture f;
    EthernetDialog dialog(f.context);
    dialog.show();
    auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("port_number"));
    // The field opens with a five-character port and holds at most five, so without clearing it
    // the typed keys would be dropped.
    port->clear();
    QTest::keyClicks(port, typed);
    // Unlike an address, the port reaches the image while it is typed, before any check. A bad
    // value such as 80ab is therefore held in the image too, and the range is tested when Set is
    // pressed.
    QCOMPARE(QString::fromStdString(f.image.port_number), typed);  // stored as typed
    ::button(dialog, QStringLiteral("set_port_number"))->click();
    if (frame.isEmpty()) {
        QVERIFY(f.io.serial_frames.empty());
        QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(tqz::kPortError)});
    } else {
        QCOMPARE(f.io.serial_frames, (std::vector<std::string>{frame.toStdString()}));
        QVERIFY(f.ui.boxes.empty());
    }
}

void EthernetDialogTest::edits_mark_the_data_unsaved_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("marked");
    // The settings file keeps the subnet class, connection try, keep alive and time register;
    // not the addresses or the port.
    QTest::newRow("subnet mask") << "subnet_mask" << true;
    QTest::newRow("connection try") << "connection_try" << true;
    QTest::newRow("keep alive") << "keep_alive" << true;
    QTest::newRow("time register") << "time_register" << true;
    QTest::newRow("port") << "port_number" << false;
    // The address is really stored in this row, so it shows that a changed image alone does not
    // set the mark.
    QTest::newRow("ip address set") << "ip_address" << false;
}

void EthernetDialogTest::edits_mark_the_data_unsaved()
{
    QFETCH(QString, control);
    QFETCH(bool, marked);
    DialogFixture f;
    EthernetDialog dialog(f.context);
    dialog.show();
    // The type of the control decides how it is edited: combo box first, then line edit. A name
    // that matches neither is an address control, which needs its Set button before anything is
    // stored.
    if (auto* combo = dialog.findChild<QComboBox*>(control)) {
        // Moves to an index other than the current one, because setting the same index again emits
        // no change signal and would test nothing.
        combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
    } else if (auto* edit = dialog.findChild<QLineEdit*>(control)) {
        // A key press counts as a user edit; setText would not emit textEdited.
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        type_address(address_edit(dialog, control), {"10", "1", "2", "3"});
        ::button(dialog, QStringLiteral("set_") + control)->click();
        // Makes sure the address was stored, so the missing mark below cannot come from an edit
        // that never took place.
        QVERIFY(f.image.eth_ip_address == (tqz::Ipv4{10, 1, 2, 3}));
    }
    QCOMPARE(f.image.data_present, marked ? 1 : 0);
}

void EthernetDialogTest::read_run_sends_ten_reads_and_shows_what_came_back()
{
    DialogFixture f;
    // No replies are played, so the test writes the image itself at steps 3 and 9 to stand for
    // data arriving in the middle of the run.
    f.device_stays_silent();
    EthernetDialog dialog(f.context);
    dialog.override_bulk_period(5);
    dialog.show();
    auto* close = button(dialog, QStringLiteral("close"));
    // Replies land in the image while the run goes on; the controls show them at its end.
    QList<bool> close_enabled;  // as each step's tick moved the bar
    connect(dialog.progress_bar(), &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value == 3)
            f.image.eth_ip_address = {192, 168, 0, 77};
        if (value == 9)
            f.image.eth_mac_address = "02-00-00-00-00-01";
        // Skips the change back to 0 at the end of the run, when Close is enabled again; only
        // steps 1 to 10 are recorded.
        if (value > 0)
            close_enabled << close->isEnabled();
    });
    button(dialog, QStringLiteral("read"))->click();
    QVERIFY(f.ui.boxes.empty());  // no question, no link check
    QVERIFY(!close->isEnabled());
    // The click returns while the run is still going; the steps advance from the event loop, which
    // wait_until keeps turning.
    QVERIFY(dialog.bulk_running());
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    QVERIFY(dialog.isVisible());  // the dialog stays open
    // Pins the order of the reads as well as their number: a reordered, repeated or missing
    // command fails here.
    QCOMPARE(f.io.serial_frames,
             (std::vector<std::string>{"REAA\r\n", "REGA\r\n", "REIA\r\n", "RECT\r\n", "REKA\r\n", "REPN\r\n",
                                       "RESM\r\n", "RETR\r\n", "REMA\r\n", "RVN\r\n"}));
    // The list length matters too: ten entries mean the bar moved through ten values above zero.
    QCOMPARE(close_enabled, QList<bool>(10, false));  // disabled while the reads go out
    QVERIFY(close->isEnabled());
    QCOMPARE(dialog.progress_bar()->value(), 0);
    QCOMPARE(f.link.bulk_busy, 0);
    QCOMPARE(EthernetDialog::address_text(address_edit(dialog, "ip_address")),
             QStringLiteral("192.168.0.77"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("mac_address"))->text(),
             QStringLiteral("02-00-00-00-00-01"));
    QCOMPARE(f.image.data_present, 0);  // read, not edited
}

void EthernetDialogTest::closing_in_the_last_interval_leaves_no_run_behind()
{
    DialogFixture f;
    f.device_stays_silent();
    // Held by pointer so the test can destroy the dialog at a chosen point and look at the link
    // afterwards.
    auto dialog = std::make_unique<EthernetDialog>(f.context);
    // Longer than in the other runs, to leave room for the queued press to arrive before the
    // eleventh step.
    dialog->override_bulk_period(50);
    dialog->show();
    auto* close = button(*dialog, QStringLiteral("close"));
    // Right after the tick of the tenth read, before the quiet eleventh step: Close is back
    // and the operator presses it.
    bool pressed_in_last_interval = false;
    connect(dialog->progress_bar(), &QProgressBar::valueChanged, dialog.get(), [&](int value) {
        if (value != 10)
            return;
        // Close is still disabled while valueChanged for step 10 is being delivered, so a direct
        // click would do nothing. Queuing the press lets that tick finish first; with the dialog
        // as context, the call is dropped if the dialog is gone.
        QMetaObject::invokeMethod(
            dialog.get(),
            [&] {
                // Recorded before the click, since closing changes both conditions. It proves the
                // press fell in the gap where Close is enabled but the run has not ended.
                pressed_in_last_interval = close->isEnabled() && dialog->bulk_running();
                close->click();
            },
            Qt::QueuedConnection);
    });
    button(*dialog, QStringLiteral("read"))->click();
    QVERIFY(wait_until([&] { return !dialog->isVisible(); }));
    QVERIFY(pressed_in_last_interval);
    // All ten reads had gone out before the close; the last step sends no frame.
    QCOMPARE(f.io.serial_frames.size(), std::size_t{10});
    dialog.reset();  // the program's dialog ends with its window
    // The busy count belongs to the link and outlives the dialog, so a run cut short by closing
    // has to give its share back.
    QCOMPARE(f.link.bulk_busy, 0);

    // A later run starts.
    EthernetDialog again(f.context);
    again.override_bulk_period(5);
    button(again, QStringLiteral("read"))->click();
    QVERIFY(again.bulk_running());
    QVERIFY(wait_until([&] { return !again.bulk_running(); }));
    // The fixture keeps collecting frames across both dialogs: 10 from the first run plus 10 from
    // this one.
    QCOMPARE(f.io.serial_frames.size(), std::size_t{20});
}

void EthernetDialogTest::read_run_is_refused_on_the_broadcast_address()
{
    DialogFixture f;
    // The same port as in the Set tests, but with the broadcast address, which appears as FF in
    // the message and as the frame prefix.
    f.use_serial(1, tqz::kBroadcastAddress);
    EthernetDialog dialog(f.context);
    dialog.show();
    button(dialog, QStringLiteral("read"))->click();
    QVERIFY(!dialog.bulk_running());
    QCOMPARE(f.link.bulk_busy, 0);
    QVERIFY(f.io.serial_frames.empty());
    // The expected text is the refusal followed by a second line naming the port and address in
    // use; comparing the whole list also rules out a second box.
    QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(tqz::kBroadcastReadRefused) +
                                                    "\nCOM1 同報 (FF): 同報には機器が応答しません"});
    QCOMPARE(f.ui.boxes.front().icon, tqz::BoxIcon::warning);
    // A single Set still goes out to every device.
    button(dialog, QStringLiteral("set_subnet_mask"))->click();
    // The single entry shows both that the Set was sent with prefix FF and that the refused read
    // added nothing.
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"FFESMC\r\n"}));
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(EthernetDialogTest)
#include "ethernet_dialog_test.moc"
