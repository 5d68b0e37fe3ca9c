// The serial link end to end: the program on a pseudo-terminal, the real simulator at its
// other end (RS-485 addressing included), and a raw pseudo-terminal where a test plays the
// device byte by byte.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "bulk_test_dialog.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/device/date_time_dialog.h"
#include "gui/link/interface_dialog.h"
#include "gui/link/serial_port_dialog.h"
#include "core/model/preferences.h"
#include "gui/dialogs/device/slave_address_dialog.h"
#include "sim_runner.h"
#include "test_environment.h"

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 58));

// A pseudo-terminal whose master side the test writes to.
class RawTerminal {
public:
    RawTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            device_ = ptsname(master_);
    }
    ~RawTerminal()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    const std::string& device() const { return device_; }
    void send(std::string_view bytes) const
    {
        QVERIFY(::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    }

private:
    int master_ = -1;
    std::string device_;
};

}  // namespace

class SerialLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void set_buttons_reach_the_device_data();
    void set_buttons_reach_the_device();
    void broadcast_expects_no_answer();
    void rs485_chosen_in_the_dialogs_takes_effect_at_once();
    void unanswered_command_reports_no_connect();
    void error_replies_show_their_box_data();
    void error_replies_show_their_box();
    void missing_device_shows_one_box_with_the_reason();
    void com_port_change_reopens_the_port();
    void boxes_never_nest();
    void bulk_run_paces_and_finishes();
    void bulk_run_stops_at_an_error_reply();

private:
    struct Rig {
        TestEnvironment env;
        std::unique_ptr<SimRunner> sim;
        std::unique_ptr<Application> app;
    };
    // The simulator on a pseudo-terminal and a started program whose COM1 is that terminal.
    static std::unique_ptr<Rig> rig(QStringList sim_arguments, int rs_control);
};

std::unique_ptr<SerialLinkTest::Rig> SerialLinkTest::rig(QStringList sim_arguments, int rs_control)
{
    auto result = std::make_unique<Rig>();
    const QString pty = QString::fromStdString((result->env.dir() / "com1").string());
    sim_arguments << QStringLiteral("--pty") << pty;
    result->sim = std::make_unique<SimRunner>(sim_arguments,
                                              QString::fromStdString(result->env.dir().string()));
    if (result->sim->wait_for_line(QStringLiteral("pty ")).isEmpty())
        return nullptr;
    result->env.use_serial(pty.toStdString(), rs_control);
    result->app = result->env.start_application();
    return result;
}

void SerialLinkTest::set_buttons_reach_the_device_data()
{
    QTest::addColumn<int>("rs_control");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame");
    QTest::newRow("display on, RS-485") << 1 << "date_display" << 1 << "set_date_display"
                                        << "05TSDON\\r\\n";
    QTest::newRow("range 3, RS-485") << 1 << "date_range" << 2 << "set_date_range"
                                     << "05TSDR3\\r\\n";
    QTest::newRow("size small, RS-485") << 1 << "date_size" << 0 << "set_date_size"
                                        << "05TSDSS\\r\\n";
    QTest::newRow("year as opened, RS-485") << 1 << "" << 0 << "set_year"
                                            << "05DSY24\\r\\n";
    QTest::newRow("month changed, RS-485") << 1 << "month" << 11 << "set_month"
                                           << "05DSM12\\r\\n";
    QTest::newRow("second as opened, RS-485") << 1 << "" << 0 << "set_second"
                                              << "05TSS58\\r\\n";
    QTest::newRow("correction, RS-485") << 1 << "" << 0 << "set_correction"
                                        << "05TSA\\r\\n";
    QTest::newRow("display on, RS-232C") << 0 << "date_display" << 1 << "set_date_display"
                                         << "TSDON\\r\\n";
}

void SerialLinkTest::set_buttons_reach_the_device()
{
    QFETCH(int, rs_control);
    QFETCH(QString, combo);
    QFETCH(int, index);
    QFETCH(QString, button);
    QFETCH(QString, frame);

    QStringList sim_arguments;
    if (rs_control == 1)
        sim_arguments << QStringLiteral("--address") << QStringLiteral("5");
    auto r = rig(sim_arguments, rs_control);
    QVERIFY(r && r->app);
    // A pseudo-terminal refuses even parity: that is no fault of a real line, so no box.
    QCOMPARE(r->env.ui->texts(), std::vector<std::string>{});
    QVERIFY(r->app->serial().is_open());
    r->app->link().target_address = 5;

    DateTimeDialog dialog(r->app->dialogs(), nullptr, kNow);
    dialog.show();
    auto* slave = dialog.findChild<QComboBox*>(QStringLiteral("slave_address"));
    QCOMPARE(slave->isEnabled(), rs_control == 1);
    QCOMPARE(slave->currentIndex(), rs_control == 1 ? 5 : -1);
    const QString device = QString::fromStdString(r->app->serial().device());
    QTRY_COMPARE(r->app->main_window()->link_label()->text(), rs_control == 1
                                                                  ? QStringLiteral("RS-485 %1 05").arg(device)
                                                                  : QStringLiteral("RS-232C %1").arg(device));
    if (!combo.isEmpty()) {
        dialog.findChild<QComboBox*>(combo)->setCurrentIndex(index);
        if (combo == QLatin1String("date_display"))
            QCOMPARE(r->app->image().date_display, index);  // stored at once
    }
    dialog.findChild<QPushButton*>(button)->click();

    QVERIFY(r->sim->wait_for_frames(1));
    QCOMPARE(r->sim->last_frame(), frame);
    QVERIFY(r->env.ui->wait_for("Success"));
    const RecordedBox box = *r->env.ui->find("Success");
    QCOMPARE(box.caption, std::string("Success"));
    QVERIFY(box.beep);
    QCOMPARE(r->app->link().expect_reply, 0);
}

void SerialLinkTest::broadcast_expects_no_answer()
{
    auto r = rig({QStringLiteral("--address"), QStringLiteral("5")}, 1);
    QVERIFY(r && r->app);
    DateTimeDialog dialog(r->app->dialogs(), nullptr, kNow);
    dialog.show();
    auto* slave = dialog.findChild<QComboBox*>(QStringLiteral("slave_address"));
    QCOMPARE(slave->count(), 33);
    slave->setCurrentIndex(32);
    QCOMPARE(slave->currentText(), QStringLiteral("Bloadcast"));
    QCOMPARE(r->app->link().target_address, 32);
    dialog.findChild<QPushButton*>(QStringLiteral("set_date_display"))->click();
    QVERIFY(r->sim->wait_for_frames(1));
    QCOMPARE(r->sim->last_frame(), QStringLiteral("FFTSDOF\\r\\n"));
    QCOMPARE(r->app->link().expect_reply, 0);
}

// RS-485 chosen in the serial port dialog and the address in the slave-address dialog: the
// next command carries the address, without a new start.
void SerialLinkTest::rs485_chosen_in_the_dialogs_takes_effect_at_once()
{
    auto r = rig({QStringLiteral("--address"), QStringLiteral("7")}, 0);
    QVERIFY(r && r->app);
    {
        SerialPortDialog serial(r->app->dialogs());
        serial.show();
        serial.findChild<QComboBox*>(QStringLiteral("rs_control"))->setCurrentIndex(1);
    }
    {
        SlaveAddressDialog slave(r->app->dialogs());
        slave.show();
        slave.findChild<QComboBox*>(QStringLiteral("slave_address"))->setCurrentIndex(7);
    }
    DateTimeDialog dialog(r->app->dialogs(), nullptr, kNow);
    dialog.show();
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("slave_address"))->currentText(),
             QStringLiteral("07"));
    dialog.findChild<QPushButton*>(QStringLiteral("set_correction"))->click();
    QVERIFY(r->env.ui->wait_for("Success"));
    QCOMPARE(r->sim->last_frame(), QStringLiteral("07TSA\\r\\n"));
    // The communication log names the device and the address of both lines.
    const auto& lines = r->app->trace().lines();
    QVERIFY(lines.size() >= 2);
    const std::string link = "\tserial " + (r->env.dir() / "com1").string() + " RS-485 07\t";
    QVERIFY2(lines[lines.size() - 2].ends_with(">" + link + "07TSA\\r\\n"), lines[lines.size() - 2].c_str());
    QVERIFY2(lines.back().ends_with("<" + link + "07GO\\r\\n"), lines.back().c_str());
}

void SerialLinkTest::unanswered_command_reports_no_connect()
{
    auto r = rig({QStringLiteral("--silent")}, 0);
    QVERIFY(r && r->app);
    DateTimeDialog dialog(r->app->dialogs(), nullptr, kNow);
    dialog.show();
    QElapsedTimer clock;
    clock.start();
    dialog.findChild<QPushButton*>(QStringLiteral("set_correction"))->click();
    QVERIFY(r->env.ui->wait_for("No Connect", 1, 10000));
    QVERIFY2(clock.elapsed() >= 2000, "No Connect came before the reply time-out");
    const RecordedBox box = *r->env.ui->find("No Connect");
    QCOMPARE(box.caption, std::string("Error"));
    QCOMPARE(box.icon, tqz::BoxIcon::error);
    QCOMPARE(r->sim->last_frame(), QStringLiteral("TSA\\r\\n"));
}

void SerialLinkTest::error_replies_show_their_box_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error_flag");
    QTest::newRow("E0") << "E0"
                        << "Framing Error" << true;
    QTest::newRow("E1") << "E1"
                        << "Parity Error" << true;
    QTest::newRow("E2") << "E2"
                        << "Over Run Error" << true;
    QTest::newRow("E3") << "E3"
                        << "Command Error" << true;
    QTest::newRow("GN") << "GN"
                        << "Mode Error" << false;
    QTest::newRow("MENU") << "MENU"
                          << "Menu Display" << true;
}

void SerialLinkTest::error_replies_show_their_box()
{
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QFETCH(bool, error_flag);
    auto r = rig({QStringLiteral("--address"), QStringLiteral("7"), QStringLiteral("--fail-at"),
                  QStringLiteral("1"), QStringLiteral("--fail-with"), reply},
                 1);
    QVERIFY(r && r->app);
    r->app->link().target_address = 7;
    DateTimeDialog dialog(r->app->dialogs(), nullptr, kNow);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("set_date_size"))->click();
    QVERIFY(r->env.ui->wait_for(text.toStdString()));
    QCOMPARE(r->env.ui->find(text.toStdString())->icon, tqz::BoxIcon::error);
    QCOMPARE(r->app->link().reply_error, error_flag ? 1 : 0);
    QTest::qWait(300);  // a few ticks: no "Success" follows an error reply
    QCOMPARE(r->env.ui->count("Success"), 0);
}

// A device that does not open gets one box with its reason: the settings that would follow
// can only fail because of it.
void SerialLinkTest::missing_device_shows_one_box_with_the_reason()
{
    TestEnvironment env;
    const std::string device = (env.dir() / "no-such-tty").string();
    env.use_serial(device, 0);
    auto app = env.start_application();
    QVERIFY(app);
    QTest::qWait(300);
    QCOMPARE(env.ui->boxes.size(), std::size_t{1});
    const RecordedBox& box = env.ui->boxes[0];
    QCOMPARE(box.caption, std::string("Error"));
    QCOMPARE(box.icon, tqz::BoxIcon::error);
    QCOMPARE(box.text, "Miss! File Open\nCOM1 (" + device + "): no such device");
    QVERIFY(!app->serial().is_open());
}

// The COM port, its device and the interface take effect as they are chosen: the port is
// opened again at once, and commands go to the new device.
void SerialLinkTest::com_port_change_reopens_the_port()
{
    TestEnvironment env;
    const QString dir = QString::fromStdString(env.dir().string());
    const QString first_pty = dir + QStringLiteral("/com1");
    const QString second_pty = dir + QStringLiteral("/com2");
    SimRunner first({QStringLiteral("--pty"), first_pty}, dir);
    SimRunner second({QStringLiteral("--pty"), second_pty}, dir);
    QVERIFY(!first.wait_for_line(QStringLiteral("pty ")).isEmpty());
    QVERIFY(!second.wait_for_line(QStringLiteral("pty ")).isEmpty());
    env.use_serial(first_pty.toStdString(), 0);
    env.preference("com2_device", second_pty.toStdString());
    auto app = env.start_application();
    QVERIFY(app);
    QCOMPARE(app->serial().device(), first_pty.toStdString());

    const auto send_correction = [&] {
        DateTimeDialog dialog(app->dialogs(), nullptr, kNow);
        dialog.findChild<QPushButton*>(QStringLiteral("set_correction"))->click();
    };
    {
        SerialPortDialog dialog(app->dialogs());
        auto* com = dialog.findChild<QComboBox*>(QStringLiteral("com_port"));
        QCOMPARE(com->itemText(1), QStringLiteral("COM 2 (%1)").arg(second_pty));
        com->setCurrentIndex(1);
        QCOMPARE(app->serial().device(), second_pty.toStdString());
        QVERIFY(app->serial().is_open());
    }
    send_correction();
    QVERIFY(second.wait_for_frames(1));
    QCOMPARE(second.last_frame(), QStringLiteral("TSA\\r\\n"));
    QVERIFY(env.ui->wait_for("Success"));

    // A device typed for the chosen entry is kept in its key and opened at once.
    {
        SerialPortDialog dialog(app->dialogs());
        auto* device = dialog.findChild<QComboBox*>(QStringLiteral("device"));
        QCOMPARE(device->currentText(), second_pty);
        device->setEditText(first_pty);
        emit device->lineEdit()->editingFinished();
        QCOMPARE(tqz::read_preference(env.preferences_file(), "com2_device"), first_pty.toStdString());
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("com_port"))->itemText(1),
                 QStringLiteral("COM 2 (%1)").arg(first_pty));
        QCOMPARE(app->serial().device(), first_pty.toStdString());
    }
    send_correction();
    QVERIFY(first.wait_for_frames(1));
    QCOMPARE(first.frames().size(), 1);
    QCOMPARE(second.frames().size(), 1);
    // The new device's answer, before the port is closed below.
    QTRY_COMPARE_WITH_TIMEOUT(env.ui->texts().size(), std::size_t{2}, 10000);

    // TCP/IP closes the port; serial opens it again.
    {
        InterfaceDialog dialog(app->dialogs());
        auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("interface"));
        kind->setCurrentIndex(1);
        QVERIFY(!app->serial().is_open());
        kind->setCurrentIndex(0);
        QVERIFY(app->serial().is_open());
        QCOMPARE(app->serial().device(), first_pty.toStdString());
    }
    QCOMPARE(env.ui->texts(), (std::vector<std::string>{"Success", "Success"}));
}

void SerialLinkTest::boxes_never_nest()
{
    // While a box is open, more replies arrive and the 100 ms timer fires many times: the
    // later boxes come one after the other, never inside the open one.
    TestEnvironment env;
    RawTerminal terminal;
    QVERIFY(!terminal.device().empty());
    env.use_serial(terminal.device(), 0);
    auto app = env.start_application();
    QVERIFY(app);
    QCOMPARE(env.ui->texts(), std::vector<std::string>{});
    RecordingUserInterface& ui = *env.ui;
    tqz::LinkState& link = app->link();

    // A reply's box: the next reply and a pending acknowledgement wait for it.
    ui.on_message = [&](const RecordedBox& box) {
        if (box.first_line() != "Framing Error")
            return;
        link.ack_received = 1;
        terminal.send("E1\r\n");  // the second command's reply
        QTest::qWait(600);        // the box's event loop: bytes and ticks come in
        QCOMPARE(ui.boxes.size(), std::size_t{1});
    };
    link.owed = {tqz::owed_reply_of("TSA\r\n"), tqz::owed_reply_of("TSA\r\n")};  // two commands
    link.expect_reply = 1;
    terminal.send("E0\r\n");
    QVERIFY(ui.wait_for("Framing Error"));
    QVERIFY(ui.wait_for("Parity Error"));
    QVERIFY(ui.wait_for("Success"));
    QCOMPARE(ui.first_lines(), (std::vector<std::string>{"Framing Error", "Parity Error", "Success"}));
    QCOMPARE(ui.max_depth, 1);

    // The timer's own box: ticks that fire while it is open are skipped.
    ui.clear();
    int armed = 1;
    ui.on_message = [&](const RecordedBox& box) {
        if (box.first_line() != "No Connect" || armed-- <= 0)
            return;
        link.expect_reply = 1;
        link.reply_timeout_ticks = 40;
        QTest::qWait(600);
        QCOMPARE(ui.boxes.size(), std::size_t{1});
    };
    link.expect_reply = 1;
    link.reply_timeout_ticks = 40;
    QVERIFY(ui.wait_for("No Connect", 2));
    QCOMPARE(ui.max_depth, 1);
}

void SerialLinkTest::bulk_run_paces_and_finishes()
{
    auto r = rig({}, 0);
    QVERIFY(r && r->app);
    // Periods well above the simulator's answer time, so that each reply comes in its tick.
    BulkTestDialog dialog(r->app->dialogs(), 4, 800);
    int successes_at_finish = -1;
    dialog.on_finished = [&] { successes_at_finish = r->env.ui->count("Success"); };
    dialog.show();
    QCOMPARE(dialog.start(true, true), tqz::BulkStart::started);
    QCOMPARE(r->env.ui->texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    QVERIFY(!dialog.close_button()->isEnabled());
    // A second press while the run goes on asks again and then does nothing.
    QCOMPARE(dialog.start(true, true), tqz::BulkStart::busy);
    QCOMPARE(r->env.ui->count("本機が自動切換えでない事を確認してください"), 2);
    dialog.reject();
    QVERIFY(dialog.isVisible());  // cannot be closed during the run

    QVERIFY(QTest::qWaitFor([&] { return dialog.finished == 1; }, 10000));
    QVERIFY(r->sim->wait_for_frames(4));
    QCOMPARE(r->sim->frames(), (QStringList{"TSA\\r\\n", "TSA\\r\\n", "TSA\\r\\n", "TSA\\r\\n"}));
    // The last step keeps the percentage before it until its reply has come; then the run ends.
    QCOMPARE(dialog.percent_texts, (QStringList{"25", "50", "75", "   "}));
    QCOMPARE(dialog.progress_bar()->value(), 0);
    QVERIFY(dialog.close_button()->isEnabled());
    QCOMPARE(r->app->link().bulk_busy, 0);
    // The acknowledgements are not announced, the last command's neither: the run ends after it.
    QCOMPARE(successes_at_finish, 0);
    QTest::qWait(300);
    QCOMPARE(r->env.ui->count("Success"), 0);
}

void SerialLinkTest::bulk_run_stops_at_an_error_reply()
{
    auto r = rig({QStringLiteral("--fail-at"), QStringLiteral("2"), QStringLiteral("--fail-with"),
                  QStringLiteral("E3")},
                 0);
    QVERIFY(r && r->app);
    BulkTestDialog dialog(r->app->dialogs(), 5, 1000);
    dialog.show();
    QCOMPARE(dialog.start(false, false), tqz::BulkStart::started);
    QVERIFY(r->env.ui->wait_for("Command Error"));
    QVERIFY(QTest::qWaitFor([&] { return dialog.close_button()->isEnabled(); }, 10000));
    QCOMPARE(r->app->link().bulk_busy, 0);
    QCOMPARE(r->app->link().reply_error, 0);
    QCOMPARE(dialog.finished, 0);
    QCOMPARE(r->sim->frames().size(), 2);
    QCOMPARE(dialog.progress_bar()->value(), 2);  // the bar keeps its last state
    QCOMPARE(dialog.percent_texts.last(), QStringLiteral("40"));
}

QTEST_MAIN(SerialLinkTest)
#include "serial_link_test.moc"
