// "全機器に送信" serving several devices at once, end to end: the program in the server role
// and simulated devices (one simulator each, so each keeps its own log) connected to it over
// loopback TCP. Every device gets the whole image and holds it (read back and compared in the
// check after sending, and in its own log); the result lines stand in slot order; a device
// that never answers fails alone, naming where and why; 中止 ends every device after the
// reply it waits for; the program's own link state is as before. With "送信前にバックアップ"
// each device is first backed up, one file each, what a read-all of it writes; a device
// whose backup fails is sent nothing, the others go on.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "core/link/bulk_steps.h"
#include "core/link/device_push.h"
#include "core/model/preferences.h"
#include "core/model/settings_file.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/link/tcp_server_dialog.h"
#include "sim_runner.h"
#include "support/temp_dir.h"
#include "test_environment.h"

namespace {

constexpr int kSendAllCommands = 306;  // 310 steps, four send nothing

struct Fleet {
    TestEnvironment env;
    std::unique_ptr<Application> app;
    std::vector<std::unique_ptr<SimRunner>> devices;  // device i holds slot i + 1
};

// The program listening, then `count` devices connected one after the other; the arguments of
// device i (0-based) are added from `extra(i)`.
std::unique_ptr<Fleet> connected_fleet(int count, const std::function<QStringList(int)>& extra,
                                       const std::filesystem::path& backups = {})
{
    auto fleet = std::make_unique<Fleet>();
    const quint16 port = free_tcp_port();
    fleet->env.use_tcp(1);
    fleet->env.preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
    if (!backups.empty())
        fleet->env.preference(std::string(tqz::kKeyBackupFolder), backups.string());
    fleet->app = fleet->env.start_application();
    if (!fleet->app)
        return nullptr;
    TcpServerDialog server(fleet->app->dialogs());
    server.show();
    server.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    for (int i = 0; i < count; ++i) {
        const QString dir = QString::fromStdString(fleet->env.dir().string()) +
                            QStringLiteral("/device%1").arg(i);
        QDir().mkpath(dir);
        QStringList arguments{QStringLiteral("--tcp-connect"), QStringLiteral("127.0.0.1:%1").arg(port)};
        arguments << extra(i);
        fleet->devices.push_back(std::make_unique<SimRunner>(arguments, dir));
        const auto connected = static_cast<std::size_t>(i + 1);
        if (!QTest::qWaitFor([&] { return tqz::connected_slots(fleet->app->link()).size() == connected; },
                             15000))
            return nullptr;
    }
    server.done(2);
    return fleet;
}

QStringList column(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

// The push has ended: 中止 is off and Close back on.
bool push_ended(const SendAllDialog& dialog)
{
    return !dialog.abort_button()->isEnabled() &&
           dialog.findChild<QPushButton*>(QStringLiteral("close"))->isEnabled();
}

// Device i's MAC address and its settings, none of them the defaults or the program's.
QString device_mac(int i)
{
    return QStringLiteral("02-00-00-00-0B-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

tqz::ConfigImage device_settings(int i)
{
    tqz::ConfigImage image;
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    image.page_title[0] = "\x91\xE6\x88\xEA";                         // 第一
    image.page_title[static_cast<std::size_t>(10 + i)] = "\x82\x60";  // Ａ, another line each
    image.schedule_hour[2][3] = 10 + i;
    image.alarm_hold_time = "04" + std::to_string(i);
    image.date_range = 5;
    image.offset_top = 17 + i;
    return image;
}

// What the program's read-all of the selected device saves.
bool read_all_file(Application& app, int slot, const std::filesystem::path& file)
{
    tqz::LinkState unused;
    tqz::reset_config_image(app.image(), unused);
    app.link().select_number = slot;
    app.link().tcp_connected = 1;
    ReadSettingsDialog dialog(app.dialogs());
    dialog.override_bulk_period(1);
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("read"))->click();
    return QTest::qWaitFor([&] { return !dialog.isVisible(); }, 60000) && dialog.result() == 2 &&
           tqz::write_settings_file(app.image(), file).ok;
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

class SendAllPushLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void four_at_once_give_six_devices_the_whole_image();
    void silent_device_fails_alone();
    void device_that_leaves_fails_alone();
    void abort_ends_every_device_after_its_reply();
    void each_device_is_backed_up_first_data();
    void each_device_is_backed_up_first();
    void unwritable_folder_is_told_before_anything();
};

void SendAllPushLinkTest::four_at_once_give_six_devices_the_whole_image()
{
    auto fleet = connected_fleet(6, [](int) { return QStringList{}; });
    QVERIFY(fleet);
    Application& app = *fleet->app;
    // Settings the simulators do not start with, so that the check proves they were sent.
    app.image().page_title[7] = "\x92\xA9";
    app.image().alarm_polarity = 1;
    app.image().alarm_hold_time = "045";
    app.link().select_number = 2;
    app.link().tcp_connected = 1;
    app.trace().clear();

    SendAllDialog dialog(app.dialogs());
    dialog.show();
    dialog.push_jobs()->setValue(4);
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("verify"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("close"))->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(push_ended(dialog), 60000);

    QTableWidget* results = dialog.results();
    QCOMPARE(column(results, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(column(results, 2), QStringList(6, QStringLiteral("完了")));  // and the check found nothing
    for (int row = 0; row < 6; ++row)
        QCOMPARE(results->item(row, 1)->text().toStdString(),
                 tqz::client_peer_text(app.link().clients[static_cast<std::size_t>(row + 1)]));
    // Each device received the whole run, then the reads of the check, and nothing else.
    const QStringList first = fleet->devices[0]->frames();
    QCOMPARE(first.size(), kSendAllCommands + tqz::kReadAllSteps);
    QVERIFY(first.contains(QStringLiteral("APB\\r\\n")));
    for (const auto& device : fleet->devices)
        QCOMPARE(device->frames(), first);
    // Every frame of every device is in the trace, named by its slot.
    for (int slot = 1; slot <= 6; ++slot) {
        const QString name = QStringLiteral("\t>\ttcp slot %1 ").arg(slot);
        int sent = 0;
        for (const std::string& line : app.trace().lines())
            sent += QString::fromStdString(line).contains(name) ? 1 : 0;
        QCOMPARE(sent, kSendAllCommands + tqz::kReadAllSteps);
    }
    // The program's own link is as it was; no box came but the question before the push.
    QCOMPARE(app.link().select_number, 2);
    QCOMPARE(app.link().tcp_connected, 1);
    QCOMPARE(app.link().bulk_busy, 0);
    QCOMPARE(fleet->env.ui->texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    QVERIFY(dialog.isVisible());
}

void SendAllPushLinkTest::silent_device_fails_alone()
{
    auto fleet = connected_fleet(5, [](int i) { return i == 2 ? QStringList{"--silent"} : QStringList{}; });
    QVERIFY(fleet);
    SendAllDialog dialog(fleet->app->dialogs());
    dialog.show();
    dialog.push_jobs()->setValue(4);
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(push_ended(dialog), 60000);

    QTableWidget* results = dialog.results();
    QCOMPARE(column(results, 0), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(column(results, 2),
             (QStringList{"完了", "完了", "ステップ 1 で停止: Answer が､きません", "完了", "完了"}));
    for (int i : {0, 1, 3, 4})
        QCOMPARE(fleet->devices[static_cast<std::size_t>(i)]->frames().size(), kSendAllCommands);
    QCOMPARE(fleet->devices[2]->frames().size(), 1);  // the first title, never answered
    QCOMPARE(dialog.bulk_outcome(), QStringLiteral("全機器に送信: 5 台中 4 台完了"));
    QCOMPARE(fleet->env.ui->texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
}

// A device whose connection ends half-way stops there, and the others go on to the end.
void SendAllPushLinkTest::device_that_leaves_fails_alone()
{
    auto fleet = connected_fleet(3, [](int i) {
        return i == 1 ? QStringList{"--delay", "10"} : QStringList{};
    });
    QVERIFY(fleet);
    SendAllDialog dialog(fleet->app->dialogs());
    dialog.show();
    dialog.push_jobs()->setValue(3);
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
    QVERIFY(fleet->devices[1]->wait_for_frames(3));
    fleet->devices[1]->process().kill();
    QTRY_VERIFY_WITH_TIMEOUT(push_ended(dialog), 60000);

    QTableWidget* results = dialog.results();
    QCOMPARE(column(results, 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(results->item(0, 2)->text(), QStringLiteral("完了"));
    const QString stopped = results->item(1, 2)->text();
    QVERIFY2(stopped.startsWith(QStringLiteral("ステップ ")) &&
                 stopped.endsWith(QStringLiteral(" で停止: 機器が接続を切りました")),
             qPrintable(stopped));
    QCOMPARE(results->item(2, 2)->text(), QStringLiteral("完了"));
    QCOMPARE(fleet->devices[0]->frames().size(), kSendAllCommands);
    QCOMPARE(fleet->devices[2]->frames().size(), kSendAllCommands);
}

// Devices that answer late: 中止 while they run ends each after the reply it waits for, so
// each received exactly the steps its row names (the last one answered before the run
// ended); the devices not begun get nothing.
void SendAllPushLinkTest::abort_ends_every_device_after_its_reply()
{
    auto fleet = connected_fleet(4, [](int) { return QStringList{"--delay", "20"}; });
    QVERIFY(fleet);
    SendAllDialog dialog(fleet->app->dialogs());
    dialog.show();
    dialog.push_jobs()->setValue(2);
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
    QVERIFY(fleet->devices[0]->wait_for_frames(5));
    QVERIFY(fleet->devices[1]->wait_for_frames(5));
    dialog.abort_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(push_ended(dialog), 30000);

    QTableWidget* results = dialog.results();
    QCOMPARE(column(results, 0), (QStringList{"1", "2"}));
    for (int row = 0; row < 2; ++row) {
        const QString text = results->item(row, 2)->text();
        QVERIFY2(text.startsWith(QStringLiteral("ステップ ")) && text.endsWith(QStringLiteral(" で中止")),
                 qPrintable(text));
        const int step = text.mid(5, text.size() - 5 - 4).toInt();
        QCOMPARE(fleet->devices[static_cast<std::size_t>(row)]->frames().size(), step);
    }
    QCOMPARE(fleet->devices[2]->frames().size(), 0);
    QCOMPARE(fleet->devices[3]->frames().size(), 0);
    QCOMPARE(dialog.bulk_outcome(), QStringLiteral("全機器に送信: 4 台中 0 台完了 (中止)"));
}

void SendAllPushLinkTest::each_device_is_backed_up_first_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("failing");  // the device whose backup read fails, -1: none
    QTest::newRow("three at once") << 3 << 4 << -1;
    QTest::newRow("three at once, one fails") << 3 << 4 << 1;
    QTest::newRow("one after the other") << 1 << 2 << -1;
    QTest::newRow("one after the other, the first fails") << 1 << 2 << 0;
}

// Each device's backup is byte for byte what a read-all of it writes, named by its MAC
// address, and the row names it; then the device holds the program's settings (the check
// after sending found nothing). A device whose backup read stops gets nothing else.
void SendAllPushLinkTest::each_device_is_backed_up_first()
{
    QFETCH(int, jobs);
    QFETCH(int, count);
    QFETCH(int, failing);
    tqz::test::TempDir dir;
    const std::filesystem::path backups = dir.file("backups");
    for (int i = 0; i < count; ++i) {
        tqz::ConfigImage image = device_settings(i);
        QVERIFY(tqz::write_settings_file(image, dir.file("device" + std::to_string(i) + ".dat")).ok);
    }
    auto fleet = connected_fleet(
        count,
        [&](int i) {
            QStringList arguments{
                QStringLiteral("--mac"), device_mac(i), QStringLiteral("--load"),
                QString::fromStdString(dir.file("device" + std::to_string(i) + ".dat").string())};
            // Command 40 of the backup is the read of title line 39.
            if (i == failing)
                arguments << QStringLiteral("--fail-at") << QStringLiteral("40")
                          << QStringLiteral("--fail-with") << QStringLiteral("E1");
            return arguments;
        },
        backups);
    QVERIFY(fleet);
    Application& app = *fleet->app;
    // The references, before the push: what a read-all of each device writes.
    for (int i = 0; i < count; ++i) {
        if (i != failing)
            QVERIFY(read_all_file(app, i + 1, dir.file("reference" + std::to_string(i) + ".dat")));
    }
    std::vector<int> read_frames;
    for (const auto& device : fleet->devices)
        read_frames.push_back(static_cast<int>(device->frames().size()));
    tqz::LinkState unused;
    tqz::reset_config_image(app.image(), unused);
    app.image().page_title[7] = "\x92\xA9";
    app.image().alarm_polarity = 1;
    app.image().alarm_hold_time = "045";

    SendAllDialog dialog(app.dialogs());
    dialog.show();
    dialog.push_jobs()->setValue(jobs);
    dialog.override_bulk_period(1);
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("verify"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(true);
    fleet->env.ui->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(push_ended(dialog) && dialog.results()->rowCount() == count, 60000);

    QTableWidget* results = dialog.results();
    QVERIFY(!results->isColumnHidden(3));
    const std::vector<std::filesystem::path> files = files_in(backups);
    QCOMPARE(files.size(), static_cast<std::size_t>(failing < 0 ? count : count - 1));
    for (int i = 0; i < count; ++i) {
        const QString result = results->item(i, 2)->text();
        const QString file = results->item(i, 3)->text();
        const QStringList frames = fleet->devices[static_cast<std::size_t>(i)]->frames();
        if (i == failing) {
            QCOMPARE(result, QStringLiteral("バックアップ: ステップ 40 で停止: E1"));
            QCOMPARE(file, QString());
            QCOMPARE(frames.size(), 40);
            for (const QString& frame : frames)
                QVERIFY2(frame.startsWith(QLatin1Char('R')), qPrintable(frame));  // reads only
            continue;
        }
        QCOMPARE(result, QStringLiteral("完了"));
        QVERIFY2(QRegularExpression(QStringLiteral("^%1-\\d{8}-\\d{6}\\.dat$").arg(device_mac(i)))
                     .match(file)
                     .hasMatch(),
                 qPrintable(file));
        const std::filesystem::path backup = backups / file.toStdString();
        QCOMPARE(results->item(i, 3)->toolTip().toStdString(), backup.string());
        QCOMPARE(tqz::test::read_bytes(backup),
                 tqz::test::read_bytes(dir.file("reference" + std::to_string(i) + ".dat")));
        // The backup ("REMA" and the reads), then the send and its check.
        QCOMPARE(frames.size() - read_frames[static_cast<std::size_t>(i)],
                 1 + tqz::kReadAllSteps + kSendAllCommands + tqz::kReadAllSteps);
        QCOMPARE(frames[read_frames[static_cast<std::size_t>(i)]], QStringLiteral("REMA\\r\\n"));
    }
    const int done = failing < 0 ? count : count - 1;
    QCOMPARE(dialog.bulk_outcome(), QStringLiteral("全機器に送信: %1 台中 %2 台完了").arg(count).arg(done));
    // The question; one after the other, the error reply's box on the program's link as well.
    const std::vector<std::string> boxes = fleet->env.ui->texts();
    QCOMPARE(boxes.size(), std::size_t{jobs == 1 && failing >= 0 ? 2u : 1u});
    QCOMPARE(boxes.front(), std::string("本機が自動切換えでない事を確認してください"));
}

// A folder the backups cannot go into is named before the question and before any frame.
void SendAllPushLinkTest::unwritable_folder_is_told_before_anything()
{
    tqz::test::TempDir dir;
    tqz::test::write_bytes(dir.file("file"), "x");
    const std::filesystem::path folder = dir.file("file") / "backups";
    auto fleet = connected_fleet(
        2, [](int) { return QStringList{}; }, folder);
    QVERIFY(fleet);
    SendAllDialog dialog(fleet->app->dialogs());
    dialog.show();
    dialog.push_jobs()->setValue(2);
    dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
    const std::vector<std::string> boxes = fleet->env.ui->texts();
    QCOMPARE(boxes.size(), std::size_t{1});
    QVERIFY2(
        boxes[0].starts_with("バックアップを保存できません: cannot make the folder " + folder.string()) &&
            boxes[0].ends_with("。\n何も送信していません。"),
        boxes[0].c_str());
    QTest::qWait(100);
    for (const auto& device : fleet->devices)
        QCOMPARE(device->frames(), QStringList{});
    QCOMPARE(dialog.results()->rowCount(), 0);
}

QTEST_MAIN(SendAllPushLinkTest)
#include "send_all_push_link_test.moc"
