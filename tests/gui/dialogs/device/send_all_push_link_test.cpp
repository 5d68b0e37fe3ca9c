// "全機器に送信" serving several devices at once, end to end: the program in the server role
// and simulated devices (one simulator each, so each keeps its own log) connected to it over
// loopback TCP. Every device gets the whole image and holds it (read back and compared in the
// check after sending, and in its own log); the result lines stand in slot order; a device
// that never answers fails alone, naming where and why; 中止 ends every device after the
// reply it waits for; the program's own link state is as before.
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "core/link/bulk_steps.h"
#include "core/link/device_push.h"
#include "core/model/preferences.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/link/tcp_server_dialog.h"
#include "sim_runner.h"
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
std::unique_ptr<Fleet> connected_fleet(int count, const std::function<QStringList(int)>& extra)
{
    auto fleet = std::make_unique<Fleet>();
    const quint16 port = free_tcp_port();
    fleet->env.use_tcp(1);
    fleet->env.preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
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

}  // namespace

class SendAllPushLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void four_at_once_give_six_devices_the_whole_image();
    void silent_device_fails_alone();
    void device_that_leaves_fails_alone();
    void abort_ends_every_device_after_its_reply();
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

QTEST_MAIN(SendAllPushLinkTest)
#include "send_all_push_link_test.moc"
