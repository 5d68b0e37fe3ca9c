// The link dialogs in the program without a device: a choice is stored at once and written to
// the preferences, the choices are locked while a TCP/IP link is up, and the TCP/IP client
// dialog keeps the host list and the port.
#include <memory>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "gui/link/client_server_dialog.h"
#include "gui/link/interface_dialog.h"
#include "gui/link/ip_address_edit.h"
#include "core/model/preferences.h"
#include "gui/link/serial_port_dialog.h"
#include "gui/link/tcp_client_dialog.h"
#include "gui/link/tcp_server_dialog.h"
#include "dialog_fixture.h"
#include "test_environment.h"

namespace {

// The texts in index order, so that a combo's whole choice, its order included, can be checked
// with one comparison.
QStringList entries(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Reads the preferences file afresh on each call, so it tells what has reached the disk and not
// what the link holds in memory. An empty optional stands for a key that is not in the file; the
// tests use that to show that nothing was written yet.
std::optional<std::string> stored(const TestEnvironment& env, std::string_view key)
{
    return tqz::read_preference(env.preferences_file(), key);
}

// Types `text` key by key into whatever has the focus, as a person does.
void type_keys(const QString& text)
{
    // The focus is looked up again for every character, because typing a dot or a third digit can
    // move it to the next field. A widget kept from before the loop would get the keys meant for
    // the later fields.
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        // QVERIFY returns from this helper and not from the test that called it: without a focus
        // the test is marked as failed, yet its remaining lines still run.
        QVERIFY(focus);
        QTest::keyClick(focus, c.toLatin1());
    }
}

// The marks for the chosen and the connected host are read through this role. The row must exist,
// since item() gives null for one outside the list.
QString accessible_text(const QListWidget* list, int row)
{
    return list->item(row)->data(Qt::AccessibleTextRole).toString();
}

}  // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so no row sees
// the preferences or the link state another one left. Tests that need the real program use env_
// and app_; the others build a DialogFixture of their own, whose counters and recorded boxes show
// what the dialog asked for.
class LinkDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The tests show and close dialogs one after another; with Qt's default, closing the last
    // visible window would ask the application to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void link_dialogs_store_and_write_at_once_data();
    void link_dialogs_store_and_write_at_once();
    void failed_preference_write_is_reported();
    void link_dialogs_are_locked_while_connected();
    void client_dialog_keeps_the_host_list();
    void client_dialog_marks_the_chosen_and_the_connected_host();
    void address_fields_take_typed_and_pasted_addresses_data();
    void address_fields_take_typed_and_pasted_addresses();
    void enter_in_the_address_fields_adds_the_host();
    void server_dialog_buttons_tell_whether_it_listens();
    void client_dialog_buttons_follow_a_dropped_connection();

private:
    // Declared before app_, so that the program is also destroyed first when the members go in
    // reverse order, the order cleanup() keeps by hand.
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<Application> app_;
};

void LinkDialogsTest::init()
{
    env_ = std::make_unique<TestEnvironment>();
    // Comes before the start, so that the program comes up with TCP/IP as its interface; the test
    // of the locked dialogs counts on interface_kind being 1.
    env_->use_tcp();
    app_ = env_->start_application();
    QVERIFY(app_);
}

void LinkDialogsTest::cleanup()
{
    // The program goes before the environment it was started from. Swapping the two lines would
    // leave it running without that environment while it shuts down.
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
    QTest::addColumn<int>("follows");  // how often the serial port was made to follow
    QTest::newRow("interface") << "interface"
                               << "interface" << QStringList{"RS-232C/485", "TCP/IP"} << 1 << "Interface"
                               << 1;
    // What is stored is the zero-based index and not the number in the label: choosing "COM 3" is
    // index 2 and must give com_port "2" in the file.
    QTest::newRow("COM 3") << "serial"
                           << "com_port"
                           << QStringList{"COM 1 (/dev/ttyS0)", "COM 2 (/dev/ttyS1)", "COM 3 (/dev/ttyS2)",
                                          "COM 4 (/dev/ttyS3)", "COM 5 (/dev/ttyS4)", "COM 6 (/dev/ttyS5)"}
                           << 2 << "com_port" << 1;
    QTest::newRow("RS-485") << "serial"
                            << "rs_control" << QStringList{"RS-232C", "RS-485"} << 1 << "rs_control" << 0;
    QTest::newRow("server") << "client_server"
                            << "client_server" << QStringList{"Client", "Server"} << 1 << "ClientServer" << 0;
}

void LinkDialogsTest::link_dialogs_store_and_write_at_once()
{
    QFETCH(QString, dialog);
    QFETCH(QString, combo);
    QFETCH(QStringList, entries);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(int, follows);
    DialogFixture f;
    // A value other than 0 is planted here so that the check after show() proves that opening the
    // dialog resets the count; a count that began at 0 would pass either way.
    f.link.corner_clicks = 3;
    std::unique_ptr<SettingsDialog> opened;
    if (dialog == QLatin1String("interface"))
        opened = std::make_unique<InterfaceDialog>(f.context);
    else if (dialog == QLatin1String("serial"))
        opened = std::make_unique<SerialPortDialog>(f.context);
    else
        opened = std::make_unique<ClientServerDialog>(f.context);
    opened->show();
    QCOMPARE(f.link.corner_clicks, 0);
    auto* box = opened->findChild<QComboBox*>(combo);
    // The fetched column `entries` hides the helper of the same name inside this function, hence
    // the `::`.
    QCOMPARE(::entries(box), entries);
    QVERIFY(box->isEnabled());
    // QComboBox reports a changed index only if it differs from the current one, so each row has
    // to pick an entry other than the one the dialog opens with.
    box->setCurrentIndex(index);
    // Read while the dialog is still open: the write has to come from the choice itself and not
    // from the "set" button pressed further down.
    QCOMPARE(tqz::read_preference(f.preferences_file(), key.toStdString()), std::to_string(index));
    // Picks the link field that belongs to the row's combo. The copy is taken after the choice, so
    // it must already hold the new index.
    const int field = combo == QLatin1String("interface")    ? f.link.interface_kind
                      : combo == QLatin1String("com_port")   ? f.link.com_port
                      : combo == QLatin1String("rs_control") ? f.link.rs_control
                                                             : f.link.client_server;
    QCOMPARE(field, index);
    // The interface and the COM port take effect at once; RS-232C/485 and the role need no
    // port of their own.
    QCOMPARE(f.serial.follows, follows);
    opened->findChild<QPushButton*>(QStringLiteral("set"))->click();
    QVERIFY(!opened->isVisible());
    QVERIFY(f.ui.boxes.empty());
}

// A preference that cannot be written is reported (the choice itself stands for this run).
void LinkDialogsTest::failed_preference_write_is_reported()
{
    DialogFixture f;
    // The file has to go first, because a directory cannot be created where a file of that name
    // exists. remove() merely returns false if there was none.
    std::filesystem::remove(f.preferences_file());
    std::filesystem::create_directory(f.preferences_file());  // no file can be written there
    SerialPortDialog serial(f.context);
    serial.findChild<QComboBox*>(QStringLiteral("rs_control"))->setCurrentIndex(1);
    // The failed write must not undo the choice: the link holds the new value although the file
    // could not take it.
    QCOMPARE(f.link.rs_control, 1);
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    QCOMPARE(f.ui.boxes[0].caption, std::string("Error"));
    QCOMPARE(f.ui.boxes[0].icon, tqz::BoxIcon::warning);
    // Just the first line is fixed; what follows the line break is left open. c_str() makes a
    // failure print the text that came.
    QVERIFY2(f.ui.boxes[0].text.starts_with("環境設定を保存できません\n"), f.ui.boxes[0].text.c_str());

    f.use_tcp();
    TcpClientDialog client(f.context);
    client.done(1);  // writes the port
    // The count goes from 1 to 2, so closing the client dialog reports its failed write with
    // exactly one more box.
    QCOMPARE(f.ui.boxes.size(), std::size_t{2});
    QVERIFY(f.ui.boxes[1].text.starts_with("環境設定を保存できません\n"));
}

void LinkDialogsTest::link_dialogs_are_locked_while_connected()
{
    // The flag is set by hand, without a real connection, and before the dialogs are built,
    // because they are checked straight after construction and are never shown.
    app_->link().tcp_connected = 1;
    InterfaceDialog interface(app_->dialogs());
    auto* kind = interface.findChild<QComboBox*>(QStringLiteral("interface"));
    QVERIFY(!kind->isEnabled());
    // Index -1 means that no entry is displayed: the locked combo is blank as well as disabled.
    QCOMPARE(kind->currentIndex(), -1);
    ClientServerDialog role(app_->dialogs());
    auto* client_server = role.findChild<QComboBox*>(QStringLiteral("client_server"));
    QVERIFY(!client_server->isEnabled());
    QCOMPARE(client_server->currentIndex(), -1);
    SerialPortDialog serial(app_->dialogs());
    // The lock covers the interface and the role; the COM port can still be chosen during a TCP/IP
    // link.
    QVERIFY(serial.findChild<QComboBox*>(QStringLiteral("com_port"))->isEnabled());
    QCOMPARE(app_->link().interface_kind, 1);
    // Blanking the combo changes its index to -1, which must not be taken for a choice. The key is
    // therefore either absent or still "1", and the link keeps 1 too.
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
    // The list pads each number to three digits and puts a blank before each dot, so 1 shows as
    // "001" and 10 as "010". The file keeps the bare numbers, as the keys above show.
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
    // Unlike the call with NoUpdate, this one also selects the row, so Delete has something to act
    // on.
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
    // visualItemRect() gives viewport coordinates, so the mouse events go to the viewport and not
    // to the list widget itself.
    QTest::mouseClick(hosts->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(app_->link().select_number, 1);  // a single click only highlights
    QTest::mouseDClick(hosts->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(app_->link().select_number, 0);
    QCOMPARE(stored(*env_, "select_number"), std::string("0"));
    // The fields were cleared before the clicks, so this address can only have come from the
    // double-click.
    QCOMPARE(address->address(), (tqz::Ipv4{10, 0, 0, 2}));

    // The port is stored as it is typed and written when the dialog closes.
    auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("port"));
    QCOMPARE(port->text(), QStringLiteral("09004"));
    QCOMPARE(port->maxLength(), 5);
    port->setText(QStringLiteral("10001"));
    QCOMPARE(app_->image().port_number, std::string("10001"));
    // The link already has the new port while the file has no key for it yet; this must be checked
    // before "set" closes the dialog.
    QVERIFY(!stored(*env_, "p_port_number").has_value());
    // White space typed with the number is left out, in the link and in the file.
    port->setText(QStringLiteral("1234 "));
    QCOMPARE(app_->image().port_number, std::string("1234"));
    port->setText(QStringLiteral("10001"));
    dialog.findChild<QPushButton*>(QStringLiteral("set"))->click();
    QCOMPARE(stored(*env_, "p_port_number"), std::string("10001"));
    {
        TcpClientDialog spaced(app_->dialogs());
        // With the blank this is five characters, just what the field takes, so the length limit
        // cuts no digit off and the blank is removed by the dialog's own handling.
        spaced.findChild<QLineEdit*>(QStringLiteral("port"))->setText(QStringLiteral(" 9005"));
        spaced.done(1);
        QCOMPARE(stored(*env_, "p_port_number"), std::string("9005"));
        QCOMPARE(app_->image().port_number, std::string("9005"));
    }

    // "切断" while not connected does nothing.
    TcpClientDialog again(app_->dialogs());
    QCOMPARE(again.findChild<QListWidget*>(QStringLiteral("host_list"))->count(), 2);
    // A new dialog fills its fields from the chosen host: select_number is 0 since the
    // double-click, and entry 0 is 10.0.0.2.
    QCOMPARE(again.findChild<IpAddressEdit*>(QStringLiteral("host_address"))->address(),
             (tqz::Ipv4{10, 0, 0, 2}));
    QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("disconnect"))->isEnabled());
    QVERIFY(env_->ui->boxes.empty());
}

// The chosen host (a double-click) is what "接続" uses: it is marked in the list and shown in
// the address fields, whatever a single click highlights; the connected host is marked too.
void LinkDialogsTest::client_dialog_marks_the_chosen_and_the_connected_host()
{
    // The hosts and the choice are put into the link before the dialog is built, because the
    // dialog takes its list, marks and address from there when it opens.
    DialogFixture f;
    f.link.interface_kind = 1;
    f.link.list_count = 3;
    f.link.host_list[0] = {192, 168, 1, 10};
    f.link.host_list[1] = {192, 168, 1, 11};
    f.link.host_list[2] = {10, 0, 0, 2};
    f.link.select_number = 1;
    TcpClientDialog dialog(f.context);
    dialog.show();
    auto* hosts = dialog.findChild<QListWidget*>(QStringLiteral("host_list"));
    auto* address = dialog.findChild<IpAddressEdit*>(QStringLiteral("host_address"));
    QCOMPARE(address->address(), (tqz::Ipv4{192, 168, 1, 11}));
    QVERIFY(hosts->item(1)->font().bold());
    QVERIFY(!hosts->item(0)->font().bold());
    QCOMPARE(accessible_text(hosts, 1), QStringLiteral("192 .168 .001 .011 選択中"));
    QCOMPARE(accessible_text(hosts, 0), QStringLiteral("192 .168 .001 .010"));

    // A single click highlights another host; the fields and the mark stay with the chosen.
    const QRect first = hosts->visualItemRect(hosts->item(2));
    // `first` is the rectangle of row 2, the third host, and not of the first row.
    QTest::mouseClick(hosts->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(hosts->currentRow(), 2);
    QCOMPARE(address->address(), (tqz::Ipv4{192, 168, 1, 11}));
    QVERIFY(hosts->item(1)->font().bold());
    dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    QCOMPARE(f.tcp.connects, 1);
    // "接続" must not turn the highlighted row into the choice: row 2 is highlighted, yet the
    // connection asked for is still that of host 1.
    QCOMPARE(f.link.select_number, 1);

    // Connected: the connected host is marked, also after another host has been chosen.
    f.tcp.client = TcpPeer{{192, 168, 1, 11}, 9004};
    // Called by hand in place of a finished connection. The peer has to be set beforehand, since
    // its address decides which row is marked as connected.
    dialog.connect_completed();
    QCOMPARE(accessible_text(hosts, 1), QStringLiteral("192 .168 .001 .011 選択中 接続中"));
    QTest::mouseDClick(hosts->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.link.select_number, 2);
    QCOMPARE(address->address(), (tqz::Ipv4{10, 0, 0, 2}));
    QCOMPARE(accessible_text(hosts, 2), QStringLiteral("010 .000 .000 .002 選択中"));
    // The two marks are independent: the choice moved to row 2, while row 1 keeps the mark of the
    // connection that is still up.
    QCOMPARE(accessible_text(hosts, 1), QStringLiteral("192 .168 .001 .011 接続中"));
}

void LinkDialogsTest::address_fields_take_typed_and_pasted_addresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dots move on") << "192.168.1.10"
                                  << ""
                                  << "192.168.1.10";
    // Split by the third digit alone: 192, 168, 001, and the last field gets 10. Leading zeros
    // vanish in the result, so 001 reads as 1.
    QTest::newRow("three digits move on") << "19216800110"
                                          << ""
                                          << "192.168.1.10";
    QTest::newRow("short numbers and dots") << "10.0.0.2"
                                            << ""
                                            << "10.0.0.2";
    // The leading dot must not skip the empty first field, or 10 would end up in the second one.
    QTest::newRow("a dot in an empty field stays") << ".10.0.0.2"
                                                   << ""
                                                   << "10.0.0.2";
    // 3 and 30 are accepted; the next 0 would make 300, so that key is refused and the field stays
    // at 30. Fields left empty read as 0.
    QTest::newRow("over 255 is not taken") << "300"
                                           << ""
                                           << "30.0.0.0";
    QTest::newRow("pasted whole") << ""
                                  << "192.168.1.10"
                                  << "192.168.1.10";
    QTest::newRow("pasted with blanks") << ""
                                        << " 172.16.5.3 "
                                        << "172.16.5.3";
    // Nothing is typed in this row: the paste fills the first two fields, and the other two read
    // as 0.
    QTest::newRow("pasted part, typed rest") << ""
                                             << "10.0."
                                             << "10.0.0.0";
}

void LinkDialogsTest::address_fields_take_typed_and_pasted_addresses()
{
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    DialogFixture f;
    f.link.interface_kind = 1;
    TcpClientDialog dialog(f.context);
    dialog.show();
    // A widget gets the keyboard focus only once its window is active. Without this wait
    // focusWidget() could still be null when the keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* address = dialog.findChild<IpAddressEdit*>(QStringLiteral("host_address"));
    address->field(0)->setFocus();
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        // Sent as the platform's paste shortcut to the first field, so the whole text arrives in
        // one field and has to be spread over the four from there.
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    }
    type_keys(typed);
    const tqz::Ipv4 got = address->address();
    // Compared as text without padding, so a failure prints both addresses in readable form.
    QCOMPARE(QStringLiteral("%1.%2.%3.%4").arg(got[0]).arg(got[1]).arg(got[2]).arg(got[3]), expected);
}

// Enter in the address fields adds the address, as "追加" does; the dialog stays open.
void LinkDialogsTest::enter_in_the_address_fields_adds_the_host()
{
    DialogFixture f;
    f.link.interface_kind = 1;
    TcpClientDialog dialog(f.context);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* address = dialog.findChild<IpAddressEdit*>(QStringLiteral("host_address"));
    address->field(0)->setFocus();
    type_keys(QStringLiteral("192.168.1.10"));
    // By now the typed dots have moved the focus to the last field, so Enter is pressed there and
    // not in the first one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // In a QDialog, Return normally presses the default button, which could close the dialog; here
    // it may only add the host.
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.link.list_count, 1);
    QCOMPARE(f.link.host_list[0], (tqz::Ipv4{192, 168, 1, 10}));
    // Byte 3 of entry 0 is the last number, 10. Finding it in the file shows that the list was
    // written at once, with the dialog still open.
    QCOMPARE(tqz::read_preference(f.preferences_file(), tqz::host_key(0, 3)), std::string("10"));
    QCOMPARE(dialog.findChild<QListWidget*>(QStringLiteral("host_list"))->count(), 1);
}

// The server dialog's buttons say whether it listens: idle, "切断" is disabled; listening
// (even with no device), "接続" is.
void LinkDialogsTest::server_dialog_buttons_tell_whether_it_listens()
{
    DialogFixture f;
    f.link.interface_kind = 1;
    f.link.client_server = 1;
    {
        TcpServerDialog idle(f.context);
        idle.show();
        auto* connect = idle.findChild<QPushButton*>(QStringLiteral("connect"));
        auto* disconnect = idle.findChild<QPushButton*>(QStringLiteral("disconnect"));
        QVERIFY(connect->isEnabled());
        QVERIFY(!disconnect->isEnabled());
        QVERIFY(idle.findChild<QLineEdit*>(QStringLiteral("port"))->isEnabled());
        // The dialog attaches itself to the TCP side while it is open. It must be detached when
        // done() closes it, or the pointer would outlive the dialog, which ends with this block.
        QCOMPARE(f.tcp.attached, &idle);
        connect->click();
        QCOMPARE(f.tcp.listens, 1);
        QVERIFY(!connect->isEnabled());
        QVERIFY(disconnect->isEnabled());
        idle.done(2);
        QCOMPARE(f.tcp.attached, nullptr);
    }
    // Closing the first dialog did not stop the listening. A new one has to take its button states
    // from the link when it is built, before it is shown.
    TcpServerDialog reopened(f.context);
    QVERIFY(!reopened.findChild<QPushButton*>(QStringLiteral("connect"))->isEnabled());
    QVERIFY(reopened.findChild<QPushButton*>(QStringLiteral("disconnect"))->isEnabled());
    reopened.findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
    // "切断" closes everything with a single call, and the buttons change back at once in the same
    // open dialog.
    QCOMPARE(f.tcp.close_alls, 1);
    QVERIFY(reopened.findChild<QPushButton*>(QStringLiteral("connect"))->isEnabled());
    QVERIFY(!reopened.findChild<QPushButton*>(QStringLiteral("disconnect"))->isEnabled());
    QVERIFY(f.ui.boxes.empty());
}

// The device closes the connection while the dialog is open: "接続" comes back, "切断" goes,
// and the link counts as down (the program may end).
void LinkDialogsTest::client_dialog_buttons_follow_a_dropped_connection()
{
    DialogFixture f;
    f.use_tcp();
    f.tcp.client = TcpPeer{{127, 0, 0, 1}, 9004};
    // The peer and the flag are set together, before the dialog is built, so that it opens in the
    // connected state with both agreeing.
    f.link.tcp_connected = 1;
    TcpClientDialog dialog(f.context);
    dialog.show();
    auto* connect_button = dialog.findChild<QPushButton*>(QStringLiteral("connect"));
    auto* disconnect_button = dialog.findChild<QPushButton*>(QStringLiteral("disconnect"));
    QVERIFY(!connect_button->isEnabled() && disconnect_button->isEnabled());
    // qWait() keeps the event loop running, so whatever the dialog does on a timer gets its turn
    // for 600 ms. The connection is there the whole time, and the buttons must not change.
    QTest::qWait(3 * 200);
    QVERIFY(disconnect_button->isEnabled());  // still up

    f.tcp.client.reset();  // the device went
    // The test calls nothing on the dialog after the peer is gone; the dialog has to notice by
    // itself from the event loop, so the check is repeated until it holds or times out.
    QTRY_VERIFY(connect_button->isEnabled());
    // Checked without another wait: by the time "接続" is enabled, "切断" and the connected flag must
    // have changed as well.
    QVERIFY(!disconnect_button->isEnabled());
    QCOMPARE(f.link.tcp_connected, 0);
    QVERIFY(f.ui.boxes.empty());
}

// Supplies main() with a QApplication and runs the private slots as tests. The moc output has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LinkDialogsTest)
#include "link_dialogs_test.moc"
