// "検索" of the TCP/IP client dialog against simulated devices on 127.0.0.2 and 127.0.0.3 (one
// port), beside a peer that accepts but answers no device's reply: the devices are listed
// with version and MAC address, a double-click adds one to the host list once.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "dialog_fixture.h"
#include "event_wait.h"
#include "gui/link/device_search_box.h"
#include "gui/link/tcp_client_dialog.h"
#include "core/model/preferences.h"
#include "sim_runner.h"

// Both tests drive the search through the dialog's child widgets, found by object name, and read
// back what it shows and stores. The first needs live simulators, the second none, because the
// network is refused before any device matters.
class DeviceSearchTest : public QObject {
    Q_OBJECT
private slots:
    void lists_the_devices_and_adds_one_to_the_host_list();
    void a_network_that_cannot_be_searched_is_named();
};

void DeviceSearchTest::lists_the_devices_and_adds_one_to_the_host_list()
{
    QTemporaryDir logs;
    // Port "0" lets the system pick a free port. The simulators started later must listen on that
    // same number, since the dialog is given a single port for the whole search.
    SimRunner first(
        {"--tcp-listen", "0", "--bind", "127.0.0.2", "--mac", "02-00-00-00-0B-02", "--firmware", "2.02"},
        logs.path());
    const quint16 port = first.wait_for_port();
    QVERIFY(port != 0);
    const QString p = QString::number(port);
    SimRunner second({"--tcp-listen", p, "--bind", "127.0.0.3", "--mac", "02-00-00-00-0B-03"}, logs.path());
    QVERIFY(second.wait_for_port() == port);
    // This peer lies inside the searched range and accepts the connection, but its first reply is
    // the error E3. The count of two below shows that an open port alone does not make a device.
    SimRunner refusing({"--tcp-listen", p, "--bind", "127.0.0.4", "--fail-at", "1", "--fail-with", "E3"},
                       logs.path());
    QVERIFY(refusing.wait_for_port() == port);

    DialogFixture f;
    f.use_tcp();
    f.image.port_number = p.toStdString();
    TcpClientDialog dialog(f.context);
    auto* network = dialog.findChild<QLineEdit*>(QStringLiteral("search_network"));
    auto* results = dialog.findChild<QTreeWidget*>(QStringLiteral("search_results"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("search_status"));
    auto* hosts = dialog.findChild<QListWidget*>(QStringLiteral("host_list"));
    QVERIFY(network && results && status && hosts);
    QCOMPARE(network->accessibleName(), QStringLiteral("ネットワーク"));

    network->setText(QStringLiteral("127.0.0.0/29"));
    dialog.findChild<QPushButton*>(QStringLiteral("search"))->click();
    QVERIFY(wait_until([&] { return status->text().contains(QStringLiteral("台見つかりました")); }));
    QCOMPARE(results->topLevelItemCount(), 2);
    QCOMPARE(results->topLevelItem(0)->text(0), "127.0.0.2:" + p);
    QCOMPARE(results->topLevelItem(0)->text(1), QStringLiteral("2.02"));
    QCOMPARE(results->topLevelItem(0)->text(2), QStringLiteral("02-00-00-00-0B-02"));
    QCOMPARE(results->topLevelItem(1)->text(2), QStringLiteral("02-00-00-00-0B-03"));

    for (int twice = 0; twice < 2; ++twice)
        emit results->itemDoubleClicked(results->topLevelItem(1), 0);
    QCOMPARE(f.link.list_count, 1);
    QCOMPARE(hosts->count(), 1);
    // The list pads each byte to three digits, while the preferences keep the plain number: the
    // last byte shows as 003 and is stored as "3".
    QCOMPARE(hosts->item(0)->text(), QStringLiteral("127 .000 .000 .003"));
    QCOMPARE(tqz::read_preference(f.preferences_file(), tqz::host_key(0, 3)),
             std::optional<std::string>("3"));
}

void DeviceSearchTest::a_network_that_cannot_be_searched_is_named()
{
    DialogFixture f;
    f.use_tcp();
    TcpClientDialog dialog(f.context);
    auto* network = dialog.findChild<QLineEdit*>(QStringLiteral("search_network"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("search_status"));
    // A /8 holds 16,777,216 addresses. The status is read straight after the click without
    // waiting, so the refusal has to come within the click itself, with an example of a usable
    // network.
    network->setText(QStringLiteral("10.0.0.0/8"));
    dialog.findChild<QPushButton*>(QStringLiteral("search"))->click();
    QVERIFY(status->text().contains(QStringLiteral("192.168.1.0/24")));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("search"))->text(), QStringLiteral("検索"));
}

QTEST_MAIN(DeviceSearchTest)
#include "device_search_link_test.moc"
