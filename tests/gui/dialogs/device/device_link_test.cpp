// The device dialogs end to end against the real simulator, over a pseudo-terminal with
// RS-485 and over loopback TCP: the frame of each Set button and the box that follows, the
// send-all run's 310 steps in order from a settings file with titles, schedules and 2-line
// mode, the read-all run from a simulator loaded with that file, the Ethernet read run, an
// error reply that stops a run, and a device that never answers.
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include <QCheckBox>
#include <QLabel>

#include "gui/dialogs/device/alarm_dialog.h"
#include "gui/dialogs/device/compare_dialog.h"
#include "gui/dialogs/device/ethernet_dialog.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/remote_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "event_wait.h"
#include "core/link/bulk_steps.h"
#include "gui/link/ip_address_edit.h"
#include "gui/link/tcp_client_dialog.h"
#include "core/model/preferences.h"
#include "core/model/settings_file.h"
#include "sim_runner.h"
#include "support/dripping_peer.h"
#include "support/fake_link_io.h"
#include "test_environment.h"

namespace {

enum class Link { rs485, tcp };

// RS-485 slave address of the simulated device.
constexpr int kAddress = 5;

// Runs wait for their replies over TCP/IP; over the serial line a period well above the
// simulator's answer time keeps every reply in its own tick (two replies read together would
// be dispatched as one line).
int test_period_ms(Link link)
{
    return link == Link::tcp ? 1 : 50;
}

// Settings a device takes, with something in every part the two runs carry: titles (the
// longest one, an IBM kanji), title positions, switching times, schedules with PAS and OFF in
// 2-line mode, alarm, remote and display settings. The fields no run reads back (colours,
// video-loss background, Ethernet options) keep their defaults.
tqz::ConfigImage rich_settings()
{
    tqz::ConfigImage image;
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    image.page_mode = 1;
    const int pas = tqz::page_count(image);
    image.page_title[0] = "\x91\xE6\x88\xEA\x89\xEF\x8B\x63\x8E\xBA";    // 第一会議室
    image.page_title[1] = "\x93\xFC\x8C\xFB\xED\x40\x82\x60\x82\x61";    // 入口 + IBM kanji + ＡＢ
    image.page_title[127] = "\x96\x7B\x93\xFA\x82\xCD\x90\xB0\x93\x56";  // 本日は晴天
    image.page_title[255] = std::string();
    for (int i = 0; i < 28; ++i)
        image.page_title[255] += "\x8A\xBF";  // 28 full-width characters, the longest title
    for (int i = 0; i < tqz::kTitleLines; ++i) {
        image.title_position[static_cast<std::size_t>(i)] = i % 3 == 0 ? 0 : 1;
        if (i < pas)
            image.auto_switch_time[static_cast<std::size_t>(i)] = (i * 7) % 100;
    }
    for (std::size_t day = 0; day < tqz::kScheduleDays; ++day) {
        for (std::size_t entry = 0; entry < tqz::kScheduleEntries; ++entry) {
            image.schedule_hour[day][entry] = static_cast<int>((day + entry) % 24);
            image.schedule_minute[day][entry] = static_cast<int>((day * 3 + entry * 7) % 60);
            const std::size_t kind = (day + entry) % 4;
            image.schedule_page[day][entry] = kind == 0   ? pas
                                              : kind == 1 ? tqz::kScheduleOff
                                                          : static_cast<int>((day * 5 + entry) % pas);
        }
    }
    image.date_display = 1;
    image.date_range = 5;
    image.date_size = 1;
    image.alarm_mode = 1;
    image.alarm_polarity = 1;
    image.alarm_return = 0;
    image.alarm_display = 0;
    image.alarm_hold_time = "045";
    for (std::size_t input = 0; input < tqz::kConnectorInputs; ++input)
        image.connector_page[input] = 120 - static_cast<int>(input) * 9;
    image.remote_mode = 2;
    image.connector_input = 1;
    image.power_on_page = pas;
    image.font_size_top = 0;
    image.font_size_bottom = 2;
    image.offset_top = 17;
    image.offset_bottom = 97;
    return image;
}

// The simulator's log form of a command: CR, LF and backslash written as \r, \n and \\.
QString logged(const std::string& command)
{
    QString text;
    for (const char c : command) {
        if (c == '\r')
            text += QStringLiteral("\\r");
        else if (c == '\n')
            text += QStringLiteral("\\n");
        else if (c == '\\')
            text += QStringLiteral("\\\\");
        else
            text += QChar::fromLatin1(c);
    }
    return text;
}

// What the core's step table sends for `image`, step by step, as the simulator logs it.
QStringList send_all_commands(const tqz::ConfigImage& image)
{
    tqz::test::SessionFixture core;
    core.image = image;
    for (int step = 1; step <= tqz::kSendAllSteps; ++step)
        tqz::perform_send_all_step(core.session, step);
    QStringList commands;
    for (const std::string& frame : core.io.serial_frames)
        commands << logged(frame);
    return commands;
}

QByteArray file_bytes(const std::filesystem::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

struct Rig {
    Link link = Link::tcp;
    TestEnvironment env;
    std::unique_ptr<SimRunner> sim;
    std::unique_ptr<Application> app;
    quint16 port = 0;  // the simulator's TCP/IP port

    QString prefix() const { return link == Link::rs485 ? QStringLiteral("05") : QString(); }
};

// The simulator and a started program linked to it: over a pseudo-terminal on RS-485 with
// the device's address selected, or over TCP/IP in the client role, connected.
std::unique_ptr<Rig> rig(Link link, QStringList sim_arguments = {})
{
    auto r = std::make_unique<Rig>();
    r->link = link;
    const QString log_dir = QString::fromStdString(r->env.dir().string());
    if (link == Link::rs485) {
        const QString pty = QString::fromStdString((r->env.dir() / "com1").string());
        sim_arguments << QStringLiteral("--pty") << pty << QStringLiteral("--address")
                      << QString::number(kAddress);
        r->sim = std::make_unique<SimRunner>(sim_arguments, log_dir);
        if (r->sim->wait_for_line(QStringLiteral("pty ")).isEmpty())
            return nullptr;
        r->env.use_serial(pty.toStdString(), 1);
        r->app = r->env.start_application();
        if (!r->app)
            return nullptr;
        r->app->link().target_address = kAddress;
        return r;
    }
    sim_arguments << QStringLiteral("--tcp-listen") << QStringLiteral("0");
    r->sim = std::make_unique<SimRunner>(sim_arguments, log_dir);
    r->port = r->sim->wait_for_port();
    if (r->port == 0)
        return nullptr;
    r->env.use_loopback_client(r->port);
    r->app = r->env.start_application();
    if (!r->app)
        return nullptr;
    TcpClientDialog dialog(r->app->dialogs());
    dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    if (!r->env.ui->wait_for("Socket 接続 OK"))
        return nullptr;
    dialog.done(1);
    r->env.ui->clear();
    return r;
}

void add_links()
{
    QTest::addColumn<int>("link");
    QTest::newRow("RS-485") << static_cast<int>(Link::rs485);
    QTest::newRow("TCP/IP") << static_cast<int>(Link::tcp);
}

// The box a device's acknowledgement brings: the main window's "Success" on the serial
// line, the dispatch's "Socket ＯＫ" over TCP/IP.
const char* acknowledgement(Link link)
{
    return link == Link::tcp ? "Socket ＯＫ" : "Success";
}

}  // namespace

class DeviceLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void set_buttons_reach_the_device_data();
    void set_buttons_reach_the_device();
    void send_all_sends_every_step_in_order_data() { add_links(); }
    void send_all_sends_every_step_in_order();
    void read_all_gives_the_image_the_device_holds_data() { add_links(); }
    void read_all_gives_the_image_the_device_holds();
    void ethernet_read_shows_what_the_device_holds_data();
    void ethernet_read_shows_what_the_device_holds();
    void error_reply_stops_a_run_data() { add_links(); }
    void error_reply_stops_a_run();
    void silent_device_data() { add_links(); }
    void silent_device();
    void error_reply_to_the_last_step_is_reported_data() { add_links(); }
    void error_reply_to_the_last_step_is_reported();
    void compare_with_a_late_serial_device_is_exact();
    void a_silent_device_never_compares_equal();
    void a_fast_run_stops_at_the_first_no_connect();
    void a_dripping_device_gives_no_answer_at_the_deadline();
};

void DeviceLinkTest::set_buttons_reach_the_device_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");  // a combo to choose, or an edit to type into
    QTest::addColumn<QString>("value");    // the combo's index, or the text typed
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame");  // without the slave address
    const struct {
        const char* dialog;
        const char* control;
        const char* value;
        const char* button;
        const char* frame;
    } cases[] = {
        {"alarm", "alarm_mode", "1", "set_alarm_mode", "AME"},
        {"alarm", "alarm_hold_time", "45", "set_alarm_hold_time", "ADT045"},
        {"alarm", "alarm_polarity", "1", "set_alarm_polarity", "APB"},
        {"alarm", "alarm_display", "0", "set_alarm_display", "ADOF"},
        {"alarm", "alarm_return", "1", "set_alarm_return", "ARON"},
        {"alarm", "connector_3", "9", "set_connectors", "ACA001002010004005006007008"},
        {"remote", "remote_mode", "1", "set_remote_mode", "RMBIT"},
        {"remote", "connector_8", "255", "set_connectors", "RCA001002003004005006007256"},
        {"ethernet", "ip_address", "192.168.1.3", "set_ip_address", "EIA192.168.001.003"},
        {"ethernet", "gateway_address", "192.168.1.254", "set_gateway_address", "EGA192.168.001.254"},
        {"ethernet", "active_address", "10.0.0.7", "set_active_address", "EAA010.000.000.007"},
        {"ethernet", "subnet_mask", "1", "set_subnet_mask", "ESMB"},
        {"ethernet", "port_number", "8080", "set_port_number", "EPN08080"},
        {"ethernet", "connection_try", "1", "set_connection_try", "ECTON"},
        {"ethernet", "keep_alive", "1", "set_keep_alive", "EKAON"},
        {"ethernet", "time_register", "2", "set_time_register", "ETR3"},
    };
    for (const auto& c : cases) {
        // The Ethernet settings are reached over the serial line only.
        for (const Link link : {Link::rs485, Link::tcp}) {
            if (link == Link::tcp && QLatin1String(c.dialog) == QLatin1String("ethernet"))
                continue;
            QTest::newRow(QStringLiteral("%1 %2 %3")
                              .arg(c.dialog, c.button, link == Link::tcp ? "TCP/IP" : "RS-485")
                              .toUtf8())
                << static_cast<int>(link) << c.dialog << c.control << c.value << c.button << c.frame;
        }
    }
}

void DeviceLinkTest::set_buttons_reach_the_device()
{
    QFETCH(int, link);
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QString, button);
    QFETCH(QString, frame);
    const auto r = rig(static_cast<Link>(link));
    QVERIFY(r);
    std::unique_ptr<SettingsDialog> opened;
    if (dialog == QLatin1String("alarm"))
        opened = std::make_unique<AlarmDialog>(r->app->dialogs());
    else if (dialog == QLatin1String("remote"))
        opened = std::make_unique<RemoteDialog>(r->app->dialogs());
    else
        opened = std::make_unique<EthernetDialog>(r->app->dialogs());
    opened->show();
    if (auto* combo = opened->findChild<QComboBox*>(control)) {
        combo->setCurrentIndex(value.toInt());
    } else if (auto* address = opened->findChild<IpAddressEdit*>(control)) {
        const QStringList parts = value.split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i)
            address->field(i)->setText(parts[i]);
    } else {
        auto* edit = opened->findChild<QLineEdit*>(control);
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, value);
    }
    opened->findChild<QPushButton*>(button)->click();
    QVERIFY(r->sim->wait_for_frames(1));
    QCOMPARE(r->sim->frames(), QStringList{r->prefix() + frame + QStringLiteral("\\r\\n")});
    const char* box = acknowledgement(r->link);
    QVERIFY(r->env.ui->wait_for(box));
    QCOMPARE(r->env.ui->texts(), std::vector<std::string>{box});
    QCOMPARE(r->env.ui->boxes.front().caption, std::string("Success"));
}

void DeviceLinkTest::send_all_sends_every_step_in_order()
{
    QFETCH(int, link);
    const auto r = rig(static_cast<Link>(link));
    QVERIFY(r);
    const std::filesystem::path file = r->env.dir() / "rich.dat";
    tqz::ConfigImage settings = rich_settings();
    QVERIFY(tqz::write_settings_file(settings, file).ok);
    // The file comes in through File > Open, as the operator would load it.
    r->env.ui->file_answers.push_back(QString::fromStdString(file.string()));
    r->app->main_window()->run_command(command::kFileOpen);
    QCOMPARE(r->app->image().page_mode, 1);

    SendAllDialog dialog(r->app->dialogs());
    dialog.override_bulk_period(test_period_ms(r->link));
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QVERIFY(dialog.bulk_running());
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }, 60000));  // finished: closed itself
    QCOMPARE(dialog.result(), 2);

    QStringList expected = send_all_commands(r->app->image());
    QCOMPARE(expected.size(), 306);  // 310 steps, four of which send nothing
    for (QString& command : expected)
        command.prepend(r->prefix());
    QVERIFY(r->sim->wait_for_frames(306));
    QCOMPARE(r->sim->frames(), expected);
    // 2-line mode reaches the device; the longest title goes out whole.
    QVERIFY(expected.contains(r->prefix() + QStringLiteral("IDPM2\\r\\n")));
    QVERIFY(expected[255].startsWith(r->prefix() + QStringLiteral("CA256")));
    QCOMPARE(expected[255].size(), r->prefix().size() + 5 + 112 + 4);
    // The acknowledgements are not announced, the last step's neither: the run ends after it.
    QTest::qWait(300);
    QCOMPARE(r->env.ui->texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    QCOMPARE(r->app->link().bulk_busy, 0);
}

void DeviceLinkTest::read_all_gives_the_image_the_device_holds()
{
    QFETCH(int, link);
    QTemporaryDir files;
    const std::filesystem::path loaded = std::filesystem::path(files.path().toStdString()) / "rich.dat";
    tqz::ConfigImage settings = rich_settings();
    QVERIFY(tqz::write_settings_file(settings, loaded).ok);
    const auto r = rig(static_cast<Link>(link),
                       {QStringLiteral("--load"), QString::fromStdString(loaded.string())});
    QVERIFY(r);
    QCOMPARE(r->app->image().page_mode, 0);  // the program starts with the defaults

    ReadSettingsDialog dialog(r->app->dialogs());
    dialog.override_bulk_period(test_period_ms(r->link));
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("read"))->click();
    QVERIFY(dialog.bulk_running());
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }, 60000));
    QVERIFY(r->sim->wait_for_frames(306));
    QCOMPARE(r->sim->frames().front(), r->prefix() + QStringLiteral("RCA001\\r\\n"));
    QCOMPARE(r->sim->frames().back(), r->prefix() + QStringLiteral("RTSDS\\r\\n"));

    // Saved as soon as the dialog has closed, the image read is the file the device was loaded
    // with: the run ends only after the reply of its last read (the date size) has come.
    const std::filesystem::path saved = std::filesystem::path(files.path().toStdString()) / "read.dat";
    QVERIFY(tqz::write_settings_file(r->app->image(), saved).ok);
    QCOMPARE(r->app->image().date_size, 1);
    QCOMPARE(file_bytes(saved), file_bytes(loaded));
    QCOMPARE(r->app->image().data_present, 0);  // saving set it to 0 anyway; reading never set it
    QCOMPARE(r->env.ui->texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
}

void DeviceLinkTest::ethernet_read_shows_what_the_device_holds_data()
{
    QTest::addColumn<bool>("fast");
    QTest::newRow("paced") << false;
    QTest::newRow("fast") << true;  // each read once the one before was answered
}

void DeviceLinkTest::ethernet_read_shows_what_the_device_holds()
{
    QFETCH(bool, fast);
    const auto r = rig(Link::rs485, {QStringLiteral("--mac"), QStringLiteral("02-AB-CD-EF-01-23"),
                                     QStringLiteral("--firmware"), QStringLiteral("2.07")});
    QVERIFY(r);
    EthernetDialog dialog(r->app->dialogs());
    if (!fast)
        dialog.override_bulk_period(test_period_ms(r->link));
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(fast);
    dialog.show();
    // Give the device some settings of its own, then forget them here.
    auto* ip = dialog.findChild<IpAddressEdit*>(QStringLiteral("ip_address"));
    ip->set_address({192, 168, 7, 20});
    dialog.findChild<QPushButton*>(QStringLiteral("set_ip_address"))->click();
    QVERIFY(r->env.ui->wait_for("Success"));  // one at a time: two answers read together match nothing
    dialog.findChild<QComboBox*>(QStringLiteral("time_register"))->setCurrentIndex(0);
    dialog.findChild<QPushButton*>(QStringLiteral("set_time_register"))->click();
    QVERIFY(r->env.ui->wait_for("Success", 2));
    r->env.ui->clear();
    r->app->image().eth_ip_address = {0, 0, 0, 0};
    r->app->image().eth_time_register = 5;
    const int marked = r->app->image().data_present;

    dialog.findChild<QPushButton*>(QStringLiteral("read"))->click();
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    QVERIFY(dialog.isVisible());
    QVERIFY(r->sim->wait_for_frames(12));
    const QStringList reads = r->sim->frames().mid(2);
    QCOMPARE(reads.first(), QStringLiteral("05REAA\\r\\n"));
    QCOMPARE(reads.last(), QStringLiteral("05RVN\\r\\n"));
    QCOMPARE(reads.size(), 10);
    QCOMPARE(EthernetDialog::address_text(ip), QStringLiteral("192.168.7.20"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("time_register"))->currentIndex(), 0);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("mac_address"))->text(),
             QStringLiteral("02-AB-CD-EF-01-23"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("version_number"))->text(), QStringLiteral("2.07"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("port_number"))->text(), QStringLiteral("09004"));
    QCOMPARE(r->app->image().data_present, marked);  // the read marks nothing
    // The version reply counts as an acknowledgement: one "Success" after the run.
    QVERIFY(r->env.ui->wait_for("Success"));
    QTest::qWait(300);
    QCOMPARE(r->env.ui->texts(), std::vector<std::string>{"Success"});
}

void DeviceLinkTest::error_reply_stops_a_run()
{
    QFETCH(int, link);
    const auto r = rig(static_cast<Link>(link), {QStringLiteral("--fail-at"), QStringLiteral("5"),
                                                 QStringLiteral("--fail-with"), QStringLiteral("E3")});
    QVERIFY(r);
    SendAllDialog dialog(r->app->dialogs());
    dialog.override_bulk_period(test_period_ms(r->link) + 50);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    const char* error = r->link == Link::tcp ? "Socket Command" : "Command Error";
    QVERIFY(r->env.ui->wait_for(error));
    QVERIFY(dialog.isVisible());  // stopped: open, Close enabled, the bar where it stopped
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("close"))->isEnabled());
    QVERIFY(dialog.progress_bar()->value() >= 5);
    QVERIFY(dialog.progress_bar()->value() <= 6);  // the tick after the error at the latest
    QTest::qWait(200);
    QVERIFY(r->sim->frames().size() <= 6);
    QCOMPARE(r->app->link().bulk_busy, 0);
    QCOMPARE(r->app->link().reply_error, 0);
}

void DeviceLinkTest::silent_device()
{
    QFETCH(int, link);
    const auto r = rig(static_cast<Link>(link), {QStringLiteral("--silent")});
    QVERIFY(r);
    ReadSettingsDialog dialog(r->app->dialogs());
    dialog.override_bulk_period(5);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("read"))->click();
    if (r->link == Link::tcp) {
        // Every command waits for its answer: the first one's silence stops the run. The box
        // names the device and how long it waited.
        QVERIFY(r->env.ui->wait_for("Answer が､きません"));
        QCOMPARE(r->env.ui->find("Answer")->text,
                 "Answer が､きません\n127.0.0.1:" + std::to_string(r->port) + " から " +
                     std::to_string(r->app->link().tcp_reply_wait_ms) + " ms 以内に応答がありません");
        QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
        QVERIFY(dialog.isVisible());
        QCOMPARE(r->sim->frames(), QStringList{QStringLiteral("RCA001\\r\\n")});
    } else {
        // The serial run does not wait for each reply, but the first time-out ends it: one
        // "No Connect", not one every few steps, naming the port, its device and the slave
        // address, then the step and its command.
        const std::string pty = (r->env.dir() / "com1").string();
        QVERIFY(r->env.ui->wait_for("No Connect\nCOM1 (" + pty +
                                    ") アドレス 05 から応答がありません\n"
                                    "ステップ 1: RCA001"));
        QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
        QVERIFY(dialog.isVisible());
        QTest::qWait(300);
        QCOMPARE(r->env.ui->count_starting("No Connect"), 1);
        QVERIFY(r->sim->frames().size() < 306);
    }
    QCOMPARE(r->app->link().bulk_busy, 0);
    QCOMPARE(r->app->image().page_title[0], std::string());
}

// "E3" to the last command of send all (its 306th frame, step 310) stops the run: the dialog
// stays open with the error, it does not close as if all had gone well.
void DeviceLinkTest::error_reply_to_the_last_step_is_reported()
{
    QFETCH(int, link);
    const auto r = rig(static_cast<Link>(link), {QStringLiteral("--fail-at"), QStringLiteral("306")});
    QVERIFY(r);
    SendAllDialog dialog(r->app->dialogs());
    dialog.override_bulk_period(test_period_ms(r->link));
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }, 60000));
    QVERIFY(r->env.ui->wait_for(r->link == Link::tcp ? "Socket Command" : "Command Error"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(r->sim->frames().size(), qsizetype(306));
}

// A device that answers late (each reply 200 ms after its command, four commands apart): every
// reply lands in the scratch image of its own read, the comparison lists exactly what differs,
// and the program's settings and unsaved mark come out as they went in.
void DeviceLinkTest::compare_with_a_late_serial_device_is_exact()
{
    QTemporaryDir files;
    const std::filesystem::path loaded = std::filesystem::path(files.path().toStdString()) / "rich.dat";
    tqz::ConfigImage settings = rich_settings();
    QVERIFY(tqz::write_settings_file(settings, loaded).ok);
    const auto r = rig(Link::rs485, {QStringLiteral("--load"), QString::fromStdString(loaded.string()),
                                     QStringLiteral("--delay"), QStringLiteral("200")});
    QVERIFY(r);
    QVERIFY(tqz::read_settings_file(r->app->image(), loaded).ok);
    r->app->image().date_size = 0;  // the one difference: the date size, the last read
    const std::filesystem::path before = std::filesystem::path(files.path().toStdString()) / "before.dat";
    QVERIFY(tqz::write_settings_file(r->app->image(), before).ok);
    r->app->image().data_present = 1;

    CompareDialog dialog(r->app->dialogs());
    dialog.override_bulk_period(50);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    QVERIFY(dialog.bulk_running());
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }, 60000));
    QCOMPARE(dialog.differences().size(), std::size_t(1));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("summary"))->text(),
             QStringLiteral("1 項目が異なります。"));
    QTest::qWait(400);  // a reply after the run would land in the program's image
    QCOMPARE(r->app->image().data_present, 1);
    const std::filesystem::path after = std::filesystem::path(files.path().toStdString()) / "after.dat";
    QVERIFY(tqz::write_settings_file(r->app->image(), after).ok);
    QCOMPARE(file_bytes(after), file_bytes(before));
}

void DeviceLinkTest::a_silent_device_never_compares_equal()
{
    const auto r = rig(Link::rs485, {QStringLiteral("--silent")});
    QVERIFY(r);
    CompareDialog dialog(r->app->dialogs());
    dialog.override_bulk_period(5);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }, 60000));
    const QString summary = dialog.findChild<QLabel*>(QStringLiteral("summary"))->text();
    // The first "No Connect" ends the read: nothing to compare with.
    QCOMPARE(summary, QStringLiteral("機器の設定を読み込めませんでした。"));
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("take_device_values"))->isEnabled());
}

// "高速" waits for each reply: a device that does not answer stops it at once, one box.
void DeviceLinkTest::a_fast_run_stops_at_the_first_no_connect()
{
    const auto r = rig(Link::rs485, {QStringLiteral("--silent")});
    QVERIFY(r);
    SendAllDialog dialog(r->app->dialogs());
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QVERIFY(QTest::qWaitFor([&] { return r->env.ui->count_starting("No Connect") == 1; }, 10000));
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    QVERIFY(dialog.isVisible());
    QTest::qWait(300);
    QCOMPARE(r->sim->frames().size(), qsizetype(1));
    QCOMPARE(r->env.ui->count_starting("No Connect"), 1);
    // The step and the start of its command (a title: long).
    QVERIFY(r->env.ui->find("No Connect\nCOM1 ("));
    const std::string shown = r->env.ui->find("No Connect")->text;
    QVERIFY(shown.find(" アドレス 05 から応答がありません\nステップ 1: CA001") != std::string::npos);
    QVERIFY(shown.ends_with("…"));
}

// A device that drips its reply without a line end: the program's Set ends in "Answer が､き
// ません" at the deadline of its send, while the device is still dripping, and nothing of the
// piece is taken as a reply.
void DeviceLinkTest::a_dripping_device_gives_no_answer_at_the_deadline()
{
    tqz::test::DrippingPeer peer("TSDS" + std::string(200, 'N'), std::chrono::milliseconds(100));
    QVERIFY(peer.port() != 0);
    TestEnvironment env;
    env.use_loopback_client(peer.port());
    const auto app = env.start_application();
    QVERIFY(app);
    {
        TcpClientDialog connect(app->dialogs());
        connect.findChild<QPushButton*>(QStringLiteral("connect"))->click();
        QVERIFY(env.ui->wait_for("Socket 接続 OK"));
        connect.done(1);
    }
    env.ui->clear();
    AlarmDialog dialog(app->dialogs());
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("set_alarm_mode"))->click();
    QVERIFY(env.ui->wait_for("Answer が､きません"));
    QVERIFY(!peer.finished());
    QCOMPARE(env.ui->texts(),
             std::vector<std::string>{"Answer が､きません\n127.0.0.1:" + std::to_string(peer.port()) +
                                      " からの応答が途中で途切れました"});
    QVERIFY(app->link().owed.empty());
    QVERIFY(app->link().socket_line.empty());
}

QTEST_MAIN(DeviceLinkTest)
#include "device_link_test.moc"
