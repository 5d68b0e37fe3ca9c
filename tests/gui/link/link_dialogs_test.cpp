// The link dialogs in the program without a device: a choice is stored at once and written to
// the preferences, the choices are locked while a TCP/IP link is up, and the TCP/IP client
// dialog keeps the host list and the port.
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "link/client_server_dialog.h"
#include "link/interface_dialog.h"
#include "link/ip_address_edit.h"
#include "model/preferences.h"
#include "link/serial_port_dialog.h"
#include "link/tcp_client_dialog.h"
#include "test_environment.h"

namespace {

QStringList entries(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

std::optional<std::string> stored(const TestEnvironment& env, std::string_view key)
{
    return tqz::read_preference(env.preferences_file(), key);
}

}  // namespace

class LinkDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void link_dialogs_store_and_write_at_once_data();
    void link_dialogs_store_and_write_at_once();
    void link_dialogs_are_locked_while_connected();
    void client_dialog_keeps_the_host_list();

private:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<Application> app_;
};

void LinkDialogsTest::init()
{
    env_ = std::make_unique<TestEnvironment>();
    env_->use_tcp();
    app_ = env_->start_application();
    QVERIFY(app_);
}

void LinkDialogsTest::cleanup()
{
    app_.reset();
    env_.reset();
}

void LinkDialogsTest::link_dialogs_store_and_write_at_once_data()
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

void LinkDialogsTest::link_dialogs_store_and_write_at_once()
{
    QFETCH(QString, dialog);
    QFETCH(QString, combo);
    QFETCH(QStringList, entries);
    QFETCH(int, index);
    QFETCH(QString, key);
    app_->link().corner_clicks = 3;
    std::unique_ptr<SettingsDialog> opened;
    if (dialog == QLatin1String("interface"))
        opened = std::make_unique<InterfaceDialog>(app_->dialogs());
    else if (dialog == QLatin1String("serial"))
        opened = std::make_unique<SerialPortDialog>(app_->dialogs());
    else
        opened = std::make_unique<ClientServerDialog>(app_->dialogs());
    opened->show();
    QCOMPARE(app_->link().corner_clicks, 0);
    auto* box = opened->findChild<QComboBox*>(combo);
    QCOMPARE(::entries(box), entries);
    QVERIFY(box->isEnabled());
    box->setCurrentIndex(index);
    QCOMPARE(stored(*env_, key.toStdString()), std::to_string(index));
    const tqz::LinkState& link = app_->link();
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

void LinkDialogsTest::link_dialogs_are_locked_while_connected()
{
    app_->link().tcp_connected = 1;
    InterfaceDialog interface(app_->dialogs());
    auto* kind = interface.findChild<QComboBox*>(QStringLiteral("interface"));
    QVERIFY(!kind->isEnabled());
    QCOMPARE(kind->currentIndex(), -1);
    ClientServerDialog role(app_->dialogs());
    auto* client_server = role.findChild<QComboBox*>(QStringLiteral("client_server"));
    QVERIFY(!client_server->isEnabled());
    QCOMPARE(client_server->currentIndex(), -1);
    SerialPortDialog serial(app_->dialogs());
    QVERIFY(serial.findChild<QComboBox*>(QStringLiteral("com_port"))->isEnabled());
    QCOMPARE(app_->link().interface_kind, 1);
    QVERIFY(!stored(*env_, "Interface").has_value() || stored(*env_, "Interface") == std::string("1"));
}

void LinkDialogsTest::client_dialog_keeps_the_host_list()
{
    TcpClientDialog dialog(app_->dialogs());
    dialog.show();
    auto* address = dialog.findChild<IpAddressEdit*>(QStringLiteral("host_address"));
    auto* hosts = dialog.findChild<QListWidget*>(QStringLiteral("host_list"));
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("add"));
    auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("delete"));
    const auto key = [this](int entry, int byte) { return stored(*env_, tqz::host_key(entry, byte)); };

    address->set_address({192, 168, 1, 10});
    add->click();
    QCOMPARE(stored(*env_, "list_count"), std::string("1"));
    QCOMPARE(key(0, 0), std::string("192"));
    QCOMPARE(key(0, 1), std::string("168"));
    QCOMPARE(key(0, 2), std::string("1"));
    QCOMPARE(key(0, 3), std::string("10"));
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
    QVERIFY(!stored(*env_, "p_port_number").has_value());
    dialog.findChild<QPushButton*>(QStringLiteral("set"))->click();
    QCOMPARE(stored(*env_, "p_port_number"), std::string("10001"));

    // "切断" while not connected does nothing.
    TcpClientDialog again(app_->dialogs());
    QCOMPARE(again.findChild<QListWidget*>(QStringLiteral("host_list"))->count(), 2);
    QCOMPARE(again.findChild<IpAddressEdit*>(QStringLiteral("host_address"))->address(), (tqz::Ipv4{10, 0, 0, 2}));
    QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("disconnect"))->isEnabled());
    QVERIFY(env_->ui->boxes.empty());
}

QTEST_MAIN(LinkDialogsTest)
#include "link_dialogs_test.moc"
