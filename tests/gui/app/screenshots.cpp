// Grabs the main window and the date and time dialog into DIR/main-window.png and
// DIR/date-time-dialog.png, and, against the simulator, the comparison with the device and
// the trace window into DIR/compare-dialog.png and DIR/trace-window.png. Run it under Xvfb
// (xvfb-run -a gui_screenshots docs) so that the pictures show the real platform with the
// program's font.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "app/app_font.h"
#include "dialogs/device/compare_dialog.h"
#include "link/tcp_client_dialog.h"
#include "link/trace_window.h"
#include "model/preferences.h"
#include "model/settings_file.h"
#include "sim_runner.h"
#include "dialogs/device/date_time_dialog.h"
#include "app/command_ids.h"
#include "app/main_window.h"
#include "test_environment.h"

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    apply_application_font();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    TestEnvironment env;
    // A device that holds other settings than the program: a few titles, a schedule entry,
    // the alarm polarity.
    tqz::ConfigImage device;
    tqz::LinkState unused;
    tqz::reset_config_image(device, unused);
    device.page_title[0] = "\x92\xA9\x82\xCC\x83\x6A\x83\x85\x81\x5B\x83\x58";  // 朝のニュース
    device.page_title[1] = "\x89\xEF\x8B\x63\x8E\xBA\x82\x60";                  // 会議室Ａ
    device.schedule_hour[4][2] = 8;
    device.schedule_minute[4][2] = 30;
    device.schedule_page[4][2] = 2;
    device.alarm_polarity = 1;
    const std::filesystem::path loaded = env.dir() / "device.dat";
    if (!tqz::write_settings_file(device, loaded).ok)
        return 1;
    SimRunner sim({QStringLiteral("--tcp-listen"), QStringLiteral("0"), QStringLiteral("--load"),
                   QString::fromStdString(loaded.string())},
                  QString::fromStdString(env.dir().string()));
    const quint16 port = sim.wait_for_port();
    if (port == 0)
        return 1;
    env.use_tcp(0);
    env.preference(std::string(tqz::kKeyListCount), "1");
    const int bytes[4] = {127, 0, 0, 1};
    for (int byte = 0; byte < 4; ++byte)
        env.preference(tqz::host_key(0, byte), std::to_string(bytes[byte]));
    env.preference(std::string(tqz::kKeySelectNumber), "0");
    env.preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
    auto app = env.start_application();
    if (!app)
        return 1;
    MainWindow* window = app->main_window();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(300);
    if (!window->grab().save(out + QStringLiteral("/main-window.png")))
        return 1;

    DateTimeDialog dialog(app->dialogs(), window, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 58)));
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    QTest::qWait(300);
    if (!dialog.grab().save(out + QStringLiteral("/date-time-dialog.png")))
        return 1;
    dialog.done(2);

    {
        TcpClientDialog connect(app->dialogs(), window);
        connect.show();
        connect.findChild<QPushButton*>(QStringLiteral("connect"))->click();
        if (!env.ui->wait_for("Socket 接続 OK"))
            return 1;
        connect.done(1);
    }
    app->image().page_title[0] = "\x96\xE9\x82\xCC\x83\x6A\x83\x85\x81\x5B\x83\x58";  // 夜のニュース
    CompareDialog compare(app->dialogs(), window);
    compare.show();
    compare.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    compare.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    for (int wait = 0; wait < 200 && compare.bulk_running(); ++wait)
        QTest::qWait(50);
    if (compare.bulk_running() || compare.table()->rowCount() == 0)
        return 1;
    compare.resize(760, 360);
    QTest::qWait(300);
    if (!compare.grab().save(out + QStringLiteral("/compare-dialog.png")))
        return 1;
    compare.done(2);

    window->run_command(command::kTrace);
    TraceWindow* trace = window->trace_window();
    if (!trace || !QTest::qWaitForWindowExposed(trace))
        return 1;
    trace->resize(980, 360);
    trace->view()->verticalScrollBar()->setValue(0);
    QTest::qWait(300);
    if (!trace->grab().save(out + QStringLiteral("/trace-window.png")))
        return 1;
    return 0;
}
