// Who may take a slot of the program's server role, and where it listens: the preferences
// "listen_address" and "allow_devices" and their fields in the server dialog.
#include <QApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include "gui/link/tcp_server_dialog.h"
#include "core/model/preferences.h"
#include "sim_runner.h"
#include "test_environment.h"

// Both tests follow a setting from the preferences file into the dialog's fields and, on a press
// of "connect", into the TCP server. The first goes through a refused peer, a changed list and an
// accepted peer, then reads the file back; the second shows that a bad value stops the server from
// listening and raises one box. Each test has its own environment and asks for a free port, and
// writes its preferences before the program starts.
class ServerPeersTest : public QObject {
    Q_OBJECT

private slots:
    // The dialog can be the last open window; closing it must not make the application quit while
    // a test is still running.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void only_allowed_devices_on_the_listen_address_take_a_slot();
    void wrong_values_refuse_to_listen_with_their_reason();
};

namespace {

// Searches the whole trace for a fragment, so whatever precedes it in a line does not matter, and
// a line written earlier counts as well.
bool traced(Application& app, const std::string& text)
{
    for (const std::string& line : app.trace().lines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

// Listening on 127.0.0.1 only, for 10.0.0.0/8 only: a loopback peer is closed at once, never
// given a slot, and named in the trace; once the field allows it, the device is served; the
// fields go to the preferences when the dialog ends.
void ServerPeersTest::only_allowed_devices_on_the_listen_address_take_a_slot()
{
    TestEnvironment env;
    const quint16 port = free_tcp_port();
    env.use_tcp(1);
    env.preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
    env.preference(std::string(tqz::kKeyListenAddress), "127.0.0.1");
    env.preference(std::string(tqz::kKeyAllowDevices), "10.0.0.0/8");
    const std::unique_ptr<Application> app = env.start_application();
    QVERIFY(app);
    auto dialog = std::make_unique<TcpServerDialog>(app->dialogs());
    dialog->show();
    auto* listen_address = dialog->findChild<QLineEdit*>(QStringLiteral("listen_address"));
    auto* allow_devices = dialog->findChild<QLineEdit*>(QStringLiteral("allow_devices"));
    QVERIFY(listen_address && allow_devices);
    QCOMPARE(listen_address->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(allow_devices->text(), QStringLiteral("10.0.0.0/8"));
    QCOMPARE(allow_devices->accessibleName(), QStringLiteral("Allowed Devices"));
    dialog->findChild<QPushButton*>(QStringLiteral("connect"))->click();
    QVERIFY(app->tcp().listening());
    // The list is locked while listening, which is why the test disconnects before it edits the
    // field further down.
    QVERIFY(!allow_devices->isEnabled());

    // Another loopback address is no address it listens on.
    QTcpSocket elsewhere;
    // This is loopback too, so a server bound to all addresses would be reachable here; the failed
    // connection shows that the listen address was applied.
    elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    QVERIFY(!elsewhere.waitForConnected(5000));

    QTcpSocket outsider;
    // Attached before connecting, so that a quick close by the server is not missed.
    QSignalSpy closed(&outsider, &QTcpSocket::disconnected);
    outsider.connectToHost(QHostAddress::LocalHost, port);
    // Connecting succeeds even for a refused peer: the system completes the TCP handshake before
    // the program can judge the address. The refusal then appears as a disconnect.
    QVERIFY(outsider.waitForConnected(10000));
    // Read while connected, because the socket forgets its local port once it is closed and the
    // trace line is expected to name it.
    const quint16 outsider_port = outsider.localPort();
    QVERIFY(closed.wait(10000));
    QVERIFY(QTest::qWaitFor([&] { return traced(*app, "refused 127.0.0.1:"); }, 10000));
    QVERIFY(traced(*app, "\t!\ttcp server\trefused 127.0.0.1:" + std::to_string(outsider_port) +
                             ": not in allow_devices (10.0.0.0/8)"));
    // Slot 1 is still the first free one, so the refused peer used none up. The refusal goes to
    // the trace and opens no box.
    QCOMPARE(tqz::first_free_client_slot(app->link()), 1);
    QCOMPARE(env.ui->texts(), std::vector<std::string>{});

    dialog->findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
    QVERIFY(!app->tcp().listening());
    // A network and a single address can stand in one list. The outer blanks are there to be
    // trimmed: the stored value below has lost them but keeps the one after the comma.
    allow_devices->setText(QStringLiteral(" 10.0.0.0/8, 127.0.0.1 "));
    dialog->findChild<QPushButton*>(QStringLiteral("connect"))->click();
    QVERIFY(app->tcp().listening());
    // The simulator is the connecting side here, so the server has to be listening before it
    // starts.
    SimRunner sim({QStringLiteral("--tcp-connect"), QStringLiteral("127.0.0.1:%1").arg(port)},
                  QString::fromStdString(env.dir().string()));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("client_list"));
    QVERIFY(QTest::qWaitFor([&] { return list->count() == 1; }, 20000));

    dialog->done(0);
    QCOMPARE(tqz::read_preference(env.preferences_file(), tqz::kKeyAllowDevices),
             std::optional<std::string>("10.0.0.0/8, 127.0.0.1"));
    QCOMPARE(tqz::read_preference(env.preferences_file(), tqz::kKeyListenAddress),
             std::optional<std::string>("127.0.0.1"));
    // Closes the connections while everything still exists; the locals are then destroyed in
    // reverse order, the simulator before the dialog and the application.
    app->tcp().tcp_close_all();
}

void ServerPeersTest::wrong_values_refuse_to_listen_with_their_reason()
{
    TestEnvironment env;
    env.use_tcp(1);
    env.preference(std::string(tqz::kKeyPortNumber), std::to_string(free_tcp_port()));
    // The last part exceeds 255, so this is no valid IPv4 address.
    env.preference(std::string(tqz::kKeyAllowDevices), "10.0.0.300");
    const std::unique_ptr<Application> app = env.start_application();
    QVERIFY(app);
    TcpServerDialog dialog(app->dialogs());
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    QVERIFY(!app->tcp().listening());
    QCOMPARE(env.ui->texts().size(), std::size_t{1});
    QVERIFY2(env.ui->texts()[0].find("allow_devices") != std::string::npos, env.ui->texts()[0].c_str());
    QVERIFY(env.ui->texts()[0].find("'10.0.0.300' is no IPv4 address or network") != std::string::npos);

    // Forgets the first box, so that the count of one below belongs to the second attempt alone.
    env.ui->clear();
    dialog.findChild<QLineEdit*>(QStringLiteral("allow_devices"))->clear();
    // A host name is refused and not resolved, even one that normally means 127.0.0.1. The emptied
    // device list brings no complaint of its own: the single box is about this field.
    dialog.findChild<QLineEdit*>(QStringLiteral("listen_address"))->setText(QStringLiteral("localhost"));
    dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    QVERIFY(!app->tcp().listening());
    QCOMPARE(env.ui->texts().size(), std::size_t{1});
    QVERIFY(env.ui->texts()[0].find("listen_address") != std::string::npos);
    QVERIFY(env.ui->texts()[0].find("'localhost' is no IPv4 address") != std::string::npos);
}

QTEST_MAIN(ServerPeersTest)
#include "server_peers_test.moc"
