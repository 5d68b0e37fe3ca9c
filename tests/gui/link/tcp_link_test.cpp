// The TCP/IP link end to end against the real simulator on loopback: the client role
// (the simulator listens), the server role (simulated devices connect), replies, error
// replies, a device that does not answer and the 96-device limit.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTest>

#include <QCheckBox>
#include <QTableWidget>

#include "gui/dialogs/device/compare_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "core/link/device_push.h"
#include <QDir>
#include "gui/dialogs/device/date_time_dialog.h"
#include "core/model/settings_file.h"
#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "core/model/preferences.h"
#include "sim_runner.h"
#include "gui/link/tcp_client_dialog.h"
#include "gui/link/tcp_server_dialog.h"
#include "support/dripping_peer.h"
#include "test_environment.h"

namespace {

// A fixed moment, so the expected frames don't depend on the day of the run: set_year sends the
// last two digits of 2031, "DSY31".
const QDateTime kNow(QDate(2031, 12, 24), QTime(23, 59, 1));

// Plays the user's choice of a device in the server dialog's list. visualItemRect() answers in
// viewport coordinates and item views take mouse events on their viewport, so both the point and
// the target widget have to be the viewport's.
void double_click(QListWidget* list, int row)
{
    // item() gives null for a row that doesn't exist. The QVERIFY below then returns from this
    // helper only: the failure is recorded, but the calling test runs on to its next line.
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    const QRect rect = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Tests share no program or
// simulator: each builds its own environment, directly or through one of the rigs below, so a
// connection left open by one can't reach the next.
class TcpLinkTest : public QObject {
    Q_OBJECT

private slots:
    // Tests close windows and dialogs while they still need the event loop; with Qt's default,
    // closing the last visible window would ask the application to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void client_connects_sends_and_disconnects();
    // Qt Test pairs this with client_replies by the "_data" suffix and runs that test once per
    // row, so the two names have to change together.
    void client_replies_data();
    void client_replies();
    void client_connection_refused();
    void client_connection_survives_file_new();
    void client_dripping_reply();
    void server_accepts_selects_and_sends();
    void server_closes_the_97th_device();
    void server_frees_the_slot_of_a_device_that_leaves();
    void replaced_connection_completes_nothing();
    void compare_with_the_device_and_its_trace();
    void send_all_to_every_device();
    void reopened_server_dialog_takes_the_devices_that_waited();
    void listening_stops_after_the_last_device_left();
    void exit_closes_every_socket();
    void window_paints_and_ticks_during_a_reply_wait();
    void click_during_a_reply_wait_is_sent_once_afterwards();

private:
    // Members are destroyed in reverse order: the program first, then the simulator, and last the
    // environment that gave both their directory and settings. Keep the order when adding a
    // member.
    struct ClientRig {
        TestEnvironment env;
        std::unique_ptr<SimRunner> sim;
        // 0 means that the simulator has reported no listening port; started_client then gives up.
        quint16 port = 0;
        std::unique_ptr<Application> app;
    };
    // The simulator listening, the program started in the client role with it as its host.
    static std::unique_ptr<ClientRig> started_client(const QStringList& sim_arguments = {});
    // The same, connected.
    static std::unique_ptr<ClientRig> connected_client(const QStringList& sim_arguments);
    // The dialog is declared last, so it is destroyed before the program whose dialogs() it was
    // built on. A test may also reset it early to go on without an open server dialog.
    struct ServerRig {
        TestEnvironment env;
        quint16 port = 0;
        std::unique_ptr<Application> app;
        std::unique_ptr<TcpServerDialog> dialog;
    };
    // The program in the server role, listening from its open server dialog.
    static std::unique_ptr<ServerRig> listening_server();
    // Has to come before start_application(), as at its present callers, so that the program
    // starts with the host already in its settings.
    static void set_host_list(const TestEnvironment& env, quint16 port);
};

void TcpLinkTest::set_host_list(const TestEnvironment& env, quint16 port)
{
    env.use_loopback_client(port);
}

// Returns null when the simulator reports no port or the program doesn't start, so callers check
// the pointer before they use it. The simulator goes first because its port is needed for the
// program's settings.
std::unique_ptr<TcpLinkTest::ClientRig> TcpLinkTest::started_client(const QStringList& sim_arguments)
{
    auto rig = std::make_unique<ClientRig>();
    // Port 0 leaves the choice to the system, so parallel runs don't collide; wait_for_port()
    // below learns which port was really taken.
    QStringList arguments{QStringLiteral("--tcp-listen"), QStringLiteral("0")};
    arguments << sim_arguments;
    rig->sim = std::make_unique<SimRunner>(arguments, QString::fromStdString(rig->env.dir().string()));
    rig->port = rig->sim->wait_for_port();
    if (rig->port == 0)
        return nullptr;
    set_host_list(rig->env, rig->port);
    rig->app = rig->env.start_application();
    if (!rig->app)
        return nullptr;
    return rig;
}

// Connects the way a user does, through the client dialog. The dialog is local and ends with this
// function, while the connection belongs to the program and stays open for the test.
std::unique_ptr<TcpLinkTest::ClientRig> TcpLinkTest::connected_client(const QStringList& sim_arguments)
{
    auto rig = started_client(sim_arguments);
    if (!rig)
        return nullptr;
    TcpClientDialog dialog(rig->app->dialogs());
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    // The click only starts the connection; the box tells that it is complete. Returning before it
    // would hand the test a link that may not carry a command yet.
    if (!rig->env.ui->wait_for("Socket 接続 OK"))
        return nullptr;
    dialog.done(1);
    // Tests compare the recorded boxes exactly. Without this, the "split reply" row of
    // client_replies would find "Socket 接続 OK" in front of its single "Socket ＯＫ".
    rig->env.ui->clear();
    return rig;
}

// Unlike the client helpers this never returns null: if the program doesn't start, the rig comes
// back with empty app and dialog. Callers therefore check rig->app as well.
std::unique_ptr<TcpLinkTest::ServerRig> TcpLinkTest::listening_server()
{
    auto rig = std::make_unique<ServerRig>();
    // The port is picked before the program starts, because the program takes it from its stored
    // preference; the test's devices then connect to the same number.
    rig->port = free_tcp_port();
    // The value 1 selects the server role; the window title checked in
    // server_accepts_selects_and_sends shows it.
    rig->env.use_tcp(1);
    rig->env.preference(std::string(tqz::kKeyPortNumber), std::to_string(rig->port));
    rig->app = rig->env.start_application();
    if (!rig->app)
        return rig;
    // The dialog is kept in the rig instead of being closed here, since waiting devices are
    // accepted only while a server dialog is open.
    rig->dialog = std::make_unique<TcpServerDialog>(rig->app->dialogs());
    rig->dialog->show();
    rig->dialog->findChild<QPushButton*>(QStringLiteral("connect"))->click();
    return rig;
}

// One session from start to exit, in which every block builds on the state before it: the
// connection made in the first dialog carries the two commands, makes the exit ask, and is ended
// in the second client dialog so that the last close can succeed.
void TcpLinkTest::client_connects_sends_and_disconnects()
{
    auto rig = started_client();
    QVERIFY(rig);
    TestEnvironment& env = rig->env;
    SimRunner& sim = *rig->sim;
    Application* app = rig->app.get();
    const quint16 port = rig->port;
    QCOMPARE(env.ui->texts(), std::vector<std::string>{});
    QVERIFY(!app->serial().is_open());  // TCP/IP: no serial port at start-up

    {
        TcpClientDialog dialog(app->dialogs());
        dialog.show();
        auto* hosts = dialog.findChild<QListWidget*>(QStringLiteral("host_list"));
        QCOMPARE(hosts->count(), 1);
        QCOMPARE(hosts->item(0)->text(), QStringLiteral("127 .000 .000 .001"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("port"))->text(), QString::number(port));
        auto* connect = dialog.findChild<QPushButton*>(QStringLiteral("connect"));
        auto* disconnect = dialog.findChild<QPushButton*>(QStringLiteral("disconnect"));
        QVERIFY(connect->isEnabled());
        QVERIFY(!disconnect->isEnabled());
        connect->click();
        // Wait for the box before looking at tcp_connected and the buttons: they change when the
        // connection completes, not when the button is pressed.
        QVERIFY(env.ui->wait_for("Socket 接続 OK"));
        QCOMPARE(env.ui->find("Socket 接続 OK")->caption, std::string("Success"));
        QCOMPARE(app->link().tcp_connected, 1);
        QVERIFY(!connect->isEnabled());
        QVERIFY(disconnect->isEnabled());
        // The status bar says where commands go now.
        QTRY_COMPARE(app->main_window()->link_label()->text(),
                     QStringLiteral("TCP/IP 127.0.0.1:%1 接続中").arg(port));
        dialog.findChild<QPushButton*>(QStringLiteral("set"))->click();
    }
    QCOMPARE(tqz::read_preference(env.preferences_file(), tqz::kKeyPortNumber), std::to_string(port));

    {
        DateTimeDialog dialog(app->dialogs(), nullptr, kNow);
        dialog.show();
        auto* slave = dialog.findChild<QComboBox*>(QStringLiteral("slave_address"));
        // Slave addresses belong to RS-485. Over TCP/IP the choice is disabled and has no current
        // entry (-1), and the frames below start with the command itself, without an address.
        QVERIFY(!slave->isEnabled());
        QCOMPARE(slave->currentIndex(), -1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("日付，時刻の設定 "));  // client role: no address
        dialog.findChild<QComboBox*>(QStringLiteral("date_display"))->setCurrentIndex(1);
        dialog.findChild<QPushButton*>(QStringLiteral("set_date_display"))->click();
        // The letters of this ＯＫ are full-width, while those in "Socket 接続 OK" are plain ASCII.
        // The texts are compared exactly, so neither form stands in for the other.
        QVERIFY(env.ui->wait_for("Socket ＯＫ"));
        QCOMPARE(sim.last_frame(), QStringLiteral("TSDON\\r\\n"));
        dialog.findChild<QPushButton*>(QStringLiteral("set_year"))->click();
        // The recorder still holds the first command's box, so a second one is asked for; a plain
        // wait would be satisfied at once and the frame might be checked too early.
        QVERIFY(env.ui->wait_for("Socket ＯＫ", 2));
        QCOMPARE(sim.last_frame(), QStringLiteral("DSY31\\r\\n"));
        const RecordedBox box = *env.ui->find("Socket ＯＫ");
        QCOMPARE(box.caption, std::string("Success"));
        QVERIFY(box.beep);
    }

    // While connected, the exit (menu or close box) offers to disconnect; キャンセル stays.
    MainWindow* window = app->main_window();
    // One answer for each of the two exit attempts, run_command and close(). Here 1 is キャンセル; an
    // answer's meaning depends on the box that asks, and at the save question further down the
    // same 1 means not saving.
    env.ui->choices = {1, 1};
    window->run_command(121);
    QVERIFY(window->isVisible());
    QVERIFY(!window->close());
    QCOMPARE(env.ui->count("TCP/IPが接続されています。切断して終了しますか？"), 2);
    // Cancelling must leave the link untouched as well as the window: the next block relies on the
    // connection still being there to disconnect.
    QCOMPARE(app->link().tcp_connected, 1);

    {
        TcpClientDialog dialog(app->dialogs());
        dialog.show();
        auto* connect = dialog.findChild<QPushButton*>(QStringLiteral("connect"));
        auto* disconnect = dialog.findChild<QPushButton*>(QStringLiteral("disconnect"));
        QVERIFY(!connect->isEnabled());
        QVERIFY(disconnect->isEnabled());
        disconnect->click();
        QVERIFY(env.ui->wait_for("Socket 切断 OK"));
        QCOMPARE(app->link().tcp_connected, 0);
        QTRY_COMPARE(app->main_window()->link_label()->text(), QStringLiteral("TCP/IP 未接続"));
        QVERIFY(connect->isEnabled());
        QVERIFY(!disconnect->isEnabled());
        dialog.done(2);
    }
    // A spy records only signals emitted after it was made, so it has to exist before close().
    QSignalSpy exited(window, &MainWindow::exit_accepted);
    // With the link closed the question about disconnecting no longer comes, so one answer is
    // enough, for the question about saving.
    env.ui->choices = {1};  // the edits are not saved
    QVERIFY(window->close());
    QCOMPARE(exited.count(), 1);
}

// Each row gives the simulator's arguments and what the program must show for them. The icon
// travels as an int, so the column needs no meta-type for the BoxIcon enumeration.
void TcpLinkTest::client_replies_data()
{
    QTest::addColumn<QStringList>("sim_arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("reply_error");
    // Makes the simulator answer its first command with the given word: fail("E3") becomes
    // --fail-at 1 --fail-with E3. The tests send one command, so that is the one refused.
    const auto fail = [](const char* word) {
        return QStringList{QStringLiteral("--fail-at"), QStringLiteral("1"), QStringLiteral("--fail-with"),
                           QString::fromLatin1(word)};
    };
    const int error = static_cast<int>(tqz::BoxIcon::error);
    const int warning = static_cast<int>(tqz::BoxIcon::warning);
    QTest::newRow("E0") << fail("E0") << "Socket Framing" << error << 1;
    QTest::newRow("E1") << fail("E1") << "Socket Parity" << error << 1;
    QTest::newRow("E2") << fail("E2") << "Socket Over run" << error << 1;
    QTest::newRow("E3") << fail("E3") << "Socket Command" << error << 1;
    // The exception among the error words: the box has the error icon, yet reply_error stays 0.
    // The serial link treats GN the same way.
    QTest::newRow("GN") << fail("GN") << "Socket mode difference" << error << 0;
    QTest::newRow("MENU") << fail("MENU") << "Menu Display" << error << 1;
    // The empty text picks the success branch of client_replies, which returns before it reads the
    // icon and the flag; the two zeros are only fillers.
    QTest::newRow("split reply") << QStringList{QStringLiteral("--split")} << "" << 0 << 0;
    // The only row with the warning icon. Its text also switches on the check of the waiting time
    // in client_replies, which looks for the leading "Answer".
    QTest::newRow("silent") << QStringList{QStringLiteral("--silent")} << "Answer が､きません" << warning
                            << 1;
}

// Sends one command on a fresh connection and compares the resulting box with the row. The frame
// is checked first, so a wrong box can't be blamed on a command that never arrived, even when the
// simulator stays silent.
void TcpLinkTest::client_replies()
{
    QFETCH(QStringList, sim_arguments);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(int, reply_error);
    auto rig = connected_client(sim_arguments);
    QVERIFY(rig);
    DateTimeDialog dialog(rig->app->dialogs(), nullptr, kNow);
    dialog.show();
    QElapsedTimer clock;
    // Started before the click, because the send waits for its reply inside the click; a clock
    // started afterwards would miss that wait.
    clock.start();
    dialog.findChild<QPushButton*>(QStringLiteral("set_correction"))->click();
    QVERIFY(rig->sim->wait_for_frames(1));
    QCOMPARE(rig->sim->last_frame(), QStringLiteral("TSA\\r\\n"));
    if (text.isEmpty()) {
        // A reply in two pieces: both are taken in within the wait of the send, as one line.
        QVERIFY(rig->env.ui->wait_for("Socket ＯＫ"));
        QCOMPARE(rig->env.ui->texts(), std::vector<std::string>{"Socket ＯＫ"});
        QCOMPARE(rig->app->link().socket_line_pending, 0);
        return;
    }
    QVERIFY(rig->env.ui->wait_for(text.toStdString()));
    // The reply wait is 3 s. The bound of 2500 ms leaves half a second for timer tolerance and
    // still catches a wait given up early, for example after 1 s.
    if (text.startsWith(QStringLiteral("Answer")))
        QVERIFY2(clock.elapsed() >= 2500, "the reply wait ended before its bound");
    const RecordedBox box = *rig->env.ui->find(text.toStdString());
    QCOMPARE(static_cast<int>(box.icon), icon);
    QCOMPARE(box.caption, std::string("Error"));
    QCOMPARE(rig->app->link().reply_error, reply_error);
    // An error or a time-out must not be followed by the success box for the same command.
    QCOMPARE(rig->env.ui->count("Socket ＯＫ"), 0);
}

void TcpLinkTest::client_connection_survives_file_new()
{
    auto rig = connected_client({});
    QVERIFY(rig);
    Application* app = rig->app.get();
    // A copy, taken before New resets the image; a reference would later compare the new value
    // with itself.
    const std::string port = app->image().port_number;
    // The stored preference is remembered too: New has to leave the port number alone both in
    // memory and in the file.
    const auto stored_port = tqz::read_preference(app->preferences_file(), tqz::kKeyPortNumber);
    // New resets the device settings only: the connection stays open and marked, the port
    // number stays, and the next command goes out on it.
    app->main_window()->run_command(command::kFileNew);
    QCOMPARE(app->link().tcp_connected, 1);
    QCOMPARE(app->image().port_number, port);
    {
        // The dialog is built after New, so its buttons show what the program now believes about
        // the link. An enabled disconnect button means that the open connection is still known and
        // can be closed.
        TcpClientDialog dialog(app->dialogs());
        dialog.show();
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("disconnect"))->isEnabled());
        dialog.done(2);
    }
    QCOMPARE(tqz::read_preference(app->preferences_file(), tqz::kKeyPortNumber), stored_port);
    DateTimeDialog dialog(app->dialogs(), nullptr, kNow);
    // The dialog is never shown here; click() works on a hidden button as long as it is enabled.
    dialog.findChild<QPushButton*>(QStringLiteral("set_correction"))->click();
    QVERIFY(rig->env.ui->wait_for("Socket ＯＫ"));
    QCOMPARE(rig->sim->last_frame(), QStringLiteral("TSA\\r\\n"));
}

// A device that trickles its reply a byte at a time, never ending the line: the command's
// wait ends at its deadline, 3 s after the send, with "Answer が､きません", and the piece is
// dropped; the window is never held until the device has finished.
void TcpLinkTest::client_dripping_reply()
{
    // 5 + 112 = 117 bytes and no line end. At one byte per 250 ms the device needs about 29 s,
    // while the command's deadline is 3 s, by which time only about a dozen bytes have come.
    const std::string reply = "CA001" + std::string(112, '2');
    tqz::test::DrippingPeer peer(reply, std::chrono::milliseconds(250));
    QVERIFY(peer.port() != 0);
    TestEnvironment env;
    set_host_list(env, peer.port());
    auto app = env.start_application();
    QVERIFY(app);
    {
        TcpClientDialog connect(app->dialogs());
        connect.show();
        connect.findChild<QPushButton*>(QStringLiteral("connect"))->click();
        QVERIFY(env.ui->wait_for("Socket 接続 OK"));
        connect.done(1);
    }
    // Drops the connection's box, so that the exact comparison below sees only what the command
    // produced.
    env.ui->clear();
    DateTimeDialog dialog(app->dialogs(), nullptr, kNow);
    dialog.show();
    auto* set = dialog.findChild<QPushButton*>(QStringLiteral("set_correction"));
    set->click();
    QVERIFY(env.ui->wait_for("Answer が､きません"));
    QCOMPARE(app->link().socket_line_pending, 0);
    // Bytes arrive every 250 ms, far closer together than 3 s. If each one restarted the wait, it
    // would last until the peer had finished; that it hasn't finished proves a single deadline,
    // counted from the send.
    QVERIFY2(!peer.finished(), "a reply wait lasted until the device had sent everything");
    QCOMPARE(env.ui->first_lines(), std::vector<std::string>{"Answer が､きません"});
    QVERIFY(peer.sent() < reply.size());
}

void TcpLinkTest::client_connection_refused()
{
    TestEnvironment env;
    // A port that was just free has no listener, so the connection attempt is refused.
    set_host_list(env, free_tcp_port());
    auto app = env.start_application();
    QVERIFY(app);
    TcpClientDialog dialog(app->dialogs());
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    // The refusal is reported through the event loop, which qWaitFor keeps running for up to 10 s.
    QVERIFY(QTest::qWaitFor(
        [&] { return env.ui->find("ソケットイベントにエラーが発生しました。").has_value(); }, 10000));
    QCOMPARE(env.ui->find("ソケットイベントにエラーが発生しました。")->caption, std::string("Error"));
    QCOMPARE(app->link().tcp_connected, 0);
    QCOMPARE(env.ui->count("Socket 接続 OK"), 0);

    // Sending now finds no link.
    DateTimeDialog date(app->dialogs(), nullptr, kNow);
    date.show();
    // Without a link the command must fail with its own warning, not sit through a reply wait.
    date.findChild<QPushButton*>(QStringLiteral("set_correction"))->click();
    QVERIFY(env.ui->wait_for("Socket が接続されていません"));
    QCOMPARE(env.ui->find("Socket が接続されていません")->icon, tqz::BoxIcon::warning);
}

// The server role from start to stop: listen, take a device, select it, send to it, reopen the
// dialog, stop. The first dialog is destroyed halfway, to show that the connection and the
// selection live in the program and not in the dialog.
void TcpLinkTest::server_accepts_selects_and_sends()
{
    TestEnvironment env;
    const quint16 port = free_tcp_port();
    env.use_tcp(1);
    env.preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
    auto app = env.start_application();
    QVERIFY(app);
    QCOMPARE(app->main_window()->windowTitle(), QStringLiteral("TQZ-470N Server Program"));

    // Held by pointer so that it can be destroyed before the test ends. The widgets looked up
    // below die with it at dialog.reset() and must not be used after that.
    auto dialog = std::make_unique<TcpServerDialog>(app->dialogs());
    dialog->show();
    auto* connect = dialog->findChild<QPushButton*>(QStringLiteral("connect"));
    auto* disconnect = dialog->findChild<QPushButton*>(QStringLiteral("disconnect"));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("client_list"));
    auto* place = dialog->findChild<QLineEdit*>(QStringLiteral("transmission_place"));
    connect->click();
    QVERIFY(app->tcp().listening());
    QVERIFY(!connect->isEnabled());
    QVERIFY(disconnect->isEnabled());

    SimRunner sim({QStringLiteral("--tcp-connect"), QStringLiteral("127.0.0.1:%1").arg(port)},
                  QString::fromStdString(env.dir().string()));
    // First the simulator's side of the connection, then the program's: the list is filled only
    // once the event loop has run and the program has accepted the device.
    QVERIFY(!sim.wait_for_line(QStringLiteral("device 1 connected")).isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 1; }, 10000));
    // The device's own port tells it apart from other devices behind the same address.
    const quint16 device_port = app->link().clients[1].port;
    // The port kept for a device is the one at the device's end, chosen by the system, so it is
    // set and differs from the port the server listens on.
    QVERIFY(device_port != 0 && device_port != port);
    const QString device = QStringLiteral("127.0.0.1:%1").arg(device_port);
    QCOMPARE(list->item(0)->text(), device);
    QVERIFY(!dialog->findChild<QLineEdit*>(QStringLiteral("port"))->isEnabled());
    // Connecting alone doesn't make a device the target of commands; the double click does. Slots
    // count from 1 and list rows from 0, so row 0 is slot 1 here.
    double_click(list, 0);
    QCOMPARE(app->link().select_number, 1);
    QCOMPARE(app->link().tcp_connected, 1);
    QCOMPARE(place->text(), device);
    QTRY_COMPARE(app->main_window()->link_label()->text(), QStringLiteral("サーバー 1台 → ") + device);
    dialog->done(2);
    dialog.reset();
    QCOMPARE(tqz::read_preference(env.preferences_file(), tqz::kKeyPortNumber), std::to_string(port));

    {
        DateTimeDialog date(app->dialogs(), nullptr, kNow);
        date.show();
        // The title names the selected device by its address only, while the list and the status
        // bar add the port.
        QCOMPARE(date.windowTitle(), QStringLiteral("日付，時刻の設定 127.0.0.1"));
        // The frame carries the index plus one: entry 7 is sent as "TSDR8". The choice is stored
        // in the image at once, before the Set button is pressed.
        date.findChild<QComboBox*>(QStringLiteral("date_range"))->setCurrentIndex(7);
        QCOMPARE(app->image().date_range, 7);
        date.findChild<QPushButton*>(QStringLiteral("set_date_range"))->click();
        QVERIFY(env.ui->wait_for("Socket ＯＫ"));
        QCOMPARE(sim.last_frame(), QStringLiteral("TSDR8\\r\\n"));
    }

    // Reopened while a device is connected: listed, selected, listening locked.
    TcpServerDialog again(app->dialogs());
    again.show();
    auto* again_list = again.findChild<QListWidget*>(QStringLiteral("client_list"));
    QCOMPARE(again_list->count(), 1);
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("transmission_place"))->text(), device);
    QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("connect"))->isEnabled());
    // In the server dialog this button does three things at once: it closes the devices, clears
    // the selection (-1 means none) and stops listening.
    again.findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
    QCOMPARE(again_list->count(), 0);
    QCOMPARE(app->link().select_number, -1);
    QCOMPARE(app->link().tcp_connected, 0);
    QVERIFY(!app->tcp().listening());
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("transmission_place"))->text(),
             QString(16, QLatin1Char(' ')));
    QCOMPARE(sim.process().waitForFinished(10000), true);  // its only device was closed
    // Only the command produced a box: in the server role devices come and go, and listening
    // starts and stops, without one.
    QCOMPARE(env.ui->texts(), std::vector<std::string>{"Socket ＯＫ"});
}

void TcpLinkTest::server_closes_the_97th_device()
{
    auto rig = listening_server();
    QVERIFY(rig && rig->app);
    TestEnvironment& env = rig->env;
    Application* app = rig->app.get();
    const quint16 port = rig->port;
    QListWidget* list = rig->dialog->findChild<QListWidget*>(QStringLiteral("client_list"));

    // A single simulator plays the 96 devices, which fills the table exactly; the 97th is a bare
    // socket, so that its closing can be watched directly.
    SimRunner sim({QStringLiteral("--tcp-connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("--count"), QStringLiteral("96")},
                  QString::fromStdString(env.dir().string()));
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 96; }, 60000));
    // Device slots run from 1 to 96. Index 0 is no device, which lets first_free_client_slot() use
    // 0 for "none free".
    for (int slot = 1; slot <= 96; ++slot)
        QVERIFY(app->link().clients[static_cast<std::size_t>(slot)].in_use);

    QTcpSocket extra;
    QSignalSpy closed(&extra, &QTcpSocket::disconnected);
    extra.connectToHost(QHostAddress::LocalHost, port);
    // This succeeds even though the table is full: the system completes the connection for a
    // listening socket, and the program can only close it afterwards. That is why the limit shows
    // as a disconnect and not as a refused connection.
    QVERIFY(extra.waitForConnected(10000));
    QVERIFY(closed.wait(10000));
    // Leaves time for a late change, so that the checks below would notice an extra list entry or
    // a box.
    QTest::qWait(200);
    QCOMPARE(list->count(), 96);
    QCOMPARE(tqz::first_free_client_slot(app->link()), 0);
    QCOMPARE(env.ui->texts(), std::vector<std::string>{});

    // Stopping closes every device and frees every slot.
    app->tcp().tcp_close_all();
    QCOMPARE(tqz::first_free_client_slot(app->link()), 1);
}

// A slot is a device's fixed place, a list row is not: when the first device leaves, the second
// moves up to row 0 but keeps slot 2. Mixing the two up would send commands to the wrong device.
void TcpLinkTest::server_frees_the_slot_of_a_device_that_leaves()
{
    auto rig = listening_server();
    QVERIFY(rig && rig->app);
    TestEnvironment& env = rig->env;
    Application* app = rig->app.get();
    const quint16 port = rig->port;
    QListWidget* list = rig->dialog->findChild<QListWidget*>(QStringLiteral("client_list"));

    QTcpSocket first;
    QTcpSocket second;
    first.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(first.waitForConnected(10000));
    // The first device has to be in the list before the second connects; only then is it certain
    // that they hold slots 1 and 2, which the checks below depend on.
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 1; }, 10000));
    second.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(second.waitForConnected(10000));
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 2; }, 10000));

    first.disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 1; }, 10000));
    QVERIFY(!app->link().clients[1].in_use);
    // A freed slot's address is a single space, not an empty string.
    QCOMPARE(app->link().clients[1].address, std::string(" "));
    QVERIFY(app->link().clients[2].in_use);
    // Row 0 now leads to slot 2, so the selection has to go through the slot behind the row and
    // can't be worked out from the row number.
    double_click(list, 0);
    QCOMPARE(app->link().select_number, 2);
    QCOMPARE(app->link().tcp_connected, 1);
    QCOMPARE(env.ui->texts(), std::vector<std::string>{});
    rig->dialog->findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
}

// "接続" pressed again while the first connection's completion is still on its way: only the
// connection in use completes, once.
void TcpLinkTest::replaced_connection_completes_nothing()
{
    auto rig = started_client();
    QVERIFY(rig);
    TestEnvironment& env = rig->env;
    Application* app = rig->app.get();
    TcpClientDialog dialog(app->dialogs());
    dialog.show();
    auto* connect = dialog.findChild<QPushButton*>(QStringLiteral("connect"));
    // Inside other link work the first completion waits; the second press replaces the
    // connection before that work ends.
    app->guard().run_or_defer([&] {
        connect->click();
        // Runs the event loop long enough for the first connection to complete while the guard is
        // held; its completion is then put off, and the second press comes before it has been
        // handled.
        QTest::qWait(500);
        connect->click();
    });
    QVERIFY(env.ui->wait_for("Socket 接続 OK"));
    // A completion of the replaced connection could still come after the first box; this gives it
    // time to show up before the boxes are counted.
    QTest::qWait(300);
    QCOMPARE(env.ui->count("Socket 接続 OK"), 1);
    QCOMPARE(app->link().tcp_connected, 1);
    dialog.findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
}

// "機器と比較" against the simulator loaded with other settings, in a fast run: the table
// lists them, and the trace holds every frame the simulator received, each answered.
void TcpLinkTest::compare_with_the_device_and_its_trace()
{
    // A separate environment, used only for its directory: the simulator loads the file when it
    // starts, and the rig with its own directory doesn't exist until connected_client makes it.
    TestEnvironment files;
    tqz::ConfigImage device;
    tqz::LinkState unused;
    // Starts from the defaults, so that the two fields changed next are the only differences from
    // the program's own fresh settings. The reset also wants a link state, which plays no part
    // here.
    tqz::reset_config_image(device, unused);
    device.page_title[4] = "\x96\xE9";  // 夜
    device.font_size_top = 2;
    const std::filesystem::path loaded = files.dir() / "device.dat";
    QVERIFY(tqz::write_settings_file(device, loaded).ok);
    auto rig = connected_client({QStringLiteral("--load"), QString::fromStdString(loaded.string())});
    QVERIFY(rig);
    // From here on the trace holds only the comparison's traffic, which is counted and compared
    // frame by frame below.
    rig->app->trace().clear();

    CompareDialog dialog(rig->app->dialogs());
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 20000);
    QTableWidget* table = dialog.table();
    // Two changed fields, two rows. Column 2 holds the device's value, and titles are numbered
    // from 1, so page_title[4] appears as 005.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("タイトルの設定 005"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("夜"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("その他 フォント サイズ上"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("大"));
    // Comparing only reads: the title found in the device must not end up in the program's own
    // settings.
    QVERIFY(rig->app->image().page_title[4].empty());

    // One full run is 306 commands; send_all_to_every_device counts on the same number. A command
    // added to or taken from the run changes both tests.
    QVERIFY(rig->sim->wait_for_frames(306));
    QStringList sent;
    int received = 0;
    // A trace line is split at its tabs: field 1 is the direction, with ">" for sent, field 2 the
    // link and field 3 the frame. The size check comes first because the code below reads up to
    // index 3.
    for (const std::string& line : rig->app->trace().lines()) {
        const QStringList fields = QString::fromStdString(line).split(QLatin1Char('\t'));
        QVERIFY2(fields.size() >= 4, line.c_str());
        QCOMPARE(fields[2], QStringLiteral("tcp 127.0.0.1"));
        if (fields[1] == QLatin1String(">"))
            sent << fields[3];
        else
            ++received;
    }
    // Takes the last 306 frames of the simulator, so anything it received before the comparison
    // would not count. The lists are compared in order, so a lost, doubled or swapped frame fails.
    QCOMPARE(sent, rig->sim->frames().mid(rig->sim->frames().size() - 306));
    QCOMPARE(received, 306);
}

// The server dialog closed while listening, then opened again: devices that connected while
// no dialog was open are taken, and the open dialog accepts the next ones.
void TcpLinkTest::reopened_server_dialog_takes_the_devices_that_waited()
{
    auto rig = listening_server();
    QVERIFY(rig && rig->app);
    Application* app = rig->app.get();
    // Closing the dialog doesn't stop the listening; only the disconnect button or the exit does.
    rig->dialog->done(2);
    rig->dialog.reset();

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, rig->port);
    // The device sees itself connected although the program hasn't taken it: the system keeps the
    // connection waiting at the listening socket until it is accepted.
    QVERIFY(first.waitForConnected(10000));
    QTest::qWait(300);
    QVERIFY(!app->link().clients[1].in_use);  // accepted only while a server dialog is open

    TcpServerDialog again(app->dialogs());
    again.show();
    auto* list = again.findChild<QListWidget*>(QStringLiteral("client_list"));
    // No new connection is needed to wake the server: opening the dialog is enough for the waiting
    // device to be taken.
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 1; }, 10000));
    QCOMPARE(list->item(0)->text(), QStringLiteral("127.0.0.1:%1").arg(first.localPort()));
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, rig->port);
    QVERIFY(second.waitForConnected(10000));
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 2; }, 10000));
    // Two devices behind one address, told apart by their ports.
    QCOMPARE(list->item(1)->text(), QStringLiteral("127.0.0.1:%1").arg(second.localPort()));
    QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("connect"))->isEnabled());
    QVERIFY(again.findChild<QPushButton*>(QStringLiteral("disconnect"))->isEnabled());
    // Neither the device that waited nor the one that came later is announced with a box.
    QCOMPARE(rig->env.ui->texts(), std::vector<std::string>{});
}

// Once the last device has left the server still listens, and "切断" stops it.
void TcpLinkTest::listening_stops_after_the_last_device_left()
{
    // Listening and having devices are separate states. The buttons follow the listening, so
    // disconnect has to stay enabled with an empty list; otherwise nothing in the dialog could
    // stop the server.
    auto rig = listening_server();
    QVERIFY(rig && rig->app);
    TcpServerDialog& dialog = *rig->dialog;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("client_list"));
    auto* connect = dialog.findChild<QPushButton*>(QStringLiteral("connect"));
    auto* disconnect = dialog.findChild<QPushButton*>(QStringLiteral("disconnect"));
    {
        QTcpSocket device;
        device.connectToHost(QHostAddress::LocalHost, rig->port);
        QVERIFY(device.waitForConnected(10000));
        QVERIFY(QTest::qWaitFor([&] { return list->count() == 1; }, 10000));
        device.disconnectFromHost();
        // The program has to notice by itself that the device left; the list becoming empty is the
        // sign that its slot was released.
        QVERIFY(QTest::qWaitFor([&] { return list->count() == 0; }, 10000));
    }
    QVERIFY(rig->app->tcp().listening());
    QVERIFY(!connect->isEnabled());
    QVERIFY(disconnect->isEnabled());
    disconnect->click();
    QVERIFY(!rig->app->tcp().listening());
    QVERIFY(connect->isEnabled());
    QVERIFY(!disconnect->isEnabled());
    // The port can be edited again only after listening has stopped; while the server listens the
    // field is locked.
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("port"))->isEnabled());
}

// The exit closes the listening socket and every device connection: the simulated devices
// see their connections end (and the simulator ends with them).
void TcpLinkTest::exit_closes_every_socket()
{
    auto rig = listening_server();
    QVERIFY(rig && rig->app);
    auto* list = rig->dialog->findChild<QListWidget*>(QStringLiteral("client_list"));
    SimRunner sim({QStringLiteral("--tcp-connect"), QStringLiteral("127.0.0.1:%1").arg(rig->port),
                   QStringLiteral("--count"), QStringLiteral("2")},
                  QString::fromStdString(rig->env.dir().string()));
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 2; }, 10000));
    rig->dialog->done(2);
    rig->dialog.reset();
    // Shows that closing the dialog left both devices connected. Without this check the simulator
    // might have ended already, and the wait after the exit would prove nothing.
    QCOMPARE(sim.process().state(), QProcess::Running);

    QSignalSpy exited(rig->app->main_window(), &MainWindow::exit_accepted);
    QVERIFY(rig->app->main_window()->close());
    QCOMPARE(exited.count(), 1);
    // The simulator ends by itself when its last connection is closed, so its end stands for both
    // devices having been disconnected.
    QVERIFY(sim.process().waitForFinished(10000));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, rig->port);
    QVERIFY(!late.waitForConnected(3000));  // nothing listens any more
}

// A device that does not answer: while the command waits its 3 s, the window's timer goes on
// (the clock), the windows paint, and the wait still ends after its 3 s.
void TcpLinkTest::window_paints_and_ticks_during_a_reply_wait()
{
    auto rig = connected_client({QStringLiteral("--silent")});
    QVERIFY(rig);
    MainWindow* window = rig->app->main_window();
    DateTimeDialog dialog(rig->app->dialogs(), nullptr, kNow);
    dialog.show();
    // Only a window that is on the screen gets paint events, so the dialog has to be exposed
    // before the wait begins.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    int ticks_while_waiting = 0;
    int paints_while_waiting = 0;
    QString clock_before;
    QString clock_during;
    QTimer probe;
    // At 50 ms a wait of 3 s has room for about 60 ticks. The test asks for 20, which allows for a
    // slow machine but fails if the event loop stands still.
    probe.setInterval(50);
    // Ticks before and after the wait are ignored, so the counts speak for the reply wait alone.
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        if (!rig->app->tcp().awaiting_reply())
            return;
        ++ticks_while_waiting;
        clock_during = window->time_label()->text();
        // Asks for a repaint on each tick; it is carried out only if the event loop really runs
        // during the wait, which PaintCounter then sees.
        dialog.update();
    });
    // Watches the dialog's own paint events. Returning false passes the event on, so the dialog
    // still paints as usual. Both pointers have to be set before the filter is installed, since
    // eventFilter follows them unchecked.
    struct PaintCounter : QObject {
        int* count;
        TcpTransport* tcp;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && tcp->awaiting_reply())
                ++*count;
            return false;
        }
    } counter;
    counter.count = &paints_while_waiting;
    counter.tcp = &rig->app->tcp();
    dialog.installEventFilter(&counter);
    probe.start();
    // Read before the click, because the click returns only when the wait is over. The label has
    // to change within those 3 s.
    clock_before = window->time_label()->text();

    QElapsedTimer clock;
    clock.start();
    dialog.findChild<QPushButton*>(QStringLiteral("set_correction"))->click();
    QVERIFY(rig->env.ui->wait_for("Answer が､きません"));
    const qint64 waited = clock.elapsed();
    // The lower bound allows 100 ms of tolerance below 3 s; the upper one catches a wait that the
    // ticks and paints have prolonged.
    QVERIFY2(waited >= 2900 && waited < 6000, qPrintable(QString::number(waited)));
    QVERIFY2(ticks_while_waiting >= 20, qPrintable(QString::number(ticks_while_waiting)));
    QVERIFY(paints_while_waiting >= 1);
    QVERIFY(clock_during != clock_before);  // the status-bar clock went on
}

// A click on a Set button made while an earlier command waits for its reply is neither lost
// nor sent twice: it is sent once the first reply has come.
void TcpLinkTest::click_during_a_reply_wait_is_sent_once_afterwards()
{
    // With replies held back for 800 ms, the click made after 300 ms falls well inside the first
    // command's wait.
    auto rig = connected_client({QStringLiteral("--delay"), QStringLiteral("800")});
    QVERIFY(rig);
    DateTimeDialog dialog(rig->app->dialogs(), nullptr, kNow);
    dialog.show();
    auto* year = dialog.findChild<QPushButton*>(QStringLiteral("set_year"));
    auto* correction = dialog.findChild<QPushButton*>(QStringLiteral("set_correction"));
    bool clicked_while_waiting = false;
    // Runs inside year->click(), from the event loop that the reply wait keeps going. Whether a
    // reply was awaited is noted before the click, so the test can tell that it really hit the
    // wait.
    QTimer::singleShot(300, &dialog, [&] {
        clicked_while_waiting = rig->app->tcp().awaiting_reply();
        QTest::mouseClick(correction, Qt::LeftButton);
    });
    year->click();
    QVERIFY(rig->env.ui->wait_for("Socket ＯＫ", 2));
    QVERIFY(clicked_while_waiting);
    // Longer than the reply delay of 800 ms: a command sent twice would have reached the simulator
    // and been answered by now, and would show up in both comparisons below.
    QTest::qWait(1200);
    QCOMPARE(rig->sim->frames(), (QStringList{QStringLiteral("DSY31\\r\\n"), QStringLiteral("TSA\\r\\n")}));
    QCOMPARE(rig->env.ui->count("Socket ＯＫ"), 2);
}

// "全機器に送信" against three simulated devices, the third of which refuses its third command
// (a title): that device alone is reported stopped, the others done.
void TcpLinkTest::send_all_to_every_device()
{
    TestEnvironment env;
    const quint16 port = free_tcp_port();
    env.use_tcp(1);
    env.preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
    auto app = env.start_application();
    QVERIFY(app);
    auto server = std::make_unique<TcpServerDialog>(app->dialogs());
    server->show();
    server->findChild<QPushButton*>(QStringLiteral("connect"))->click();
    const QString target = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString dir = QString::fromStdString(env.dir().string());
    SimRunner two({QStringLiteral("--tcp-connect"), target, QStringLiteral("--count"), QStringLiteral("2")},
                  dir);
    // These two devices have to be in before the refusing one starts. That gives them the first
    // two slots and makes the refusing device the third row of the results.
    QVERIFY(!two.wait_for_line(QStringLiteral("device 2 connected")).isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return tqz::connected_slots(app->link()).size() == 2; }, 10000));
    // The second simulator gets a working directory of its own, so that the two don't share files.
    QDir().mkpath(dir + QStringLiteral("/refusing"));
    // No --fail-with is given; the refusal then arrives as E3, as the result text below shows.
    SimRunner refusing(
        {QStringLiteral("--tcp-connect"), target, QStringLiteral("--fail-at"), QStringLiteral("3")},
        dir + QStringLiteral("/refusing"));
    QVERIFY(QTest::qWaitFor([&] { return tqz::connected_slots(app->link()).size() == 3; }, 10000));
    // The sending needs only the connections, which outlive the server dialog.
    server->done(2);
    server.reset();

    SendAllDialog dialog(app->dialogs());
    dialog.show();
    dialog.push_jobs()->setValue(1);  // one after the other
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
    QTableWidget* results = dialog.results();
    // Wait for the three rows first and for the end of the run after that: the cells are read only
    // when nothing changes them any more.
    QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 3, 30000);
    QTRY_VERIFY(!dialog.bulk_running());
    QCOMPARE(results->item(0, 2)->text(), QStringLiteral("完了"));
    QCOMPARE(results->item(1, 2)->text(), QStringLiteral("完了"));
    QCOMPARE(results->item(2, 2)->text(), QStringLiteral("ステップ 3 で停止: E3"));
    // Both devices of this simulator received the whole run of 306 commands, so the refusal by the
    // third device cost them nothing.
    QVERIFY(two.wait_for_frames(2 * 306));
    // One box, for the one refusal: a device that has stopped gets no further commands that could
    // fail.
    QCOMPARE(env.ui->count("Socket Command"), 1);
}

// Supplies main() with a QApplication and runs the class. The class with Q_OBJECT is defined in a
// .cpp, so its moc output has to be included here, after the definition.
QTEST_MAIN(TcpLinkTest)
#include "tcp_link_test.moc"
