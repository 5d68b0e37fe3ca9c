// Figures of the program's "全機器に送信" (fast send-all to every connected device) in the
// server role: the wall time of the push to N simulated devices with "同時に送る台数" J, and
// the processor time the program spends. The program runs in this process on the offscreen
// platform with its real dialogs, transports and timers; the devices are one simulator
// process (--count N) connected over loopback TCP.
//
//     push_bench [DEVICES...]     (default 24 96; J = 8 and J = 1 for each)
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "bench_support.h"
#include "core/link/device_push.h"
#include "core/model/preferences.h"
#include "gui/app/application.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/link/tcp_server_dialog.h"
#include "test_environment.h"

namespace {

long peak_rss_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the event loop until `done` (checked every millisecond) or `timeout_ms`.
bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    return loop_until(done, timeout_ms, 1, Qt::PreciseTimer);
}

int bench_devices(int devices, const QString& sim_path)
{
    // Boxes go to the recording interface, which answers Yes to the push's question.
    TestEnvironment env;
    const quint16 port = free_tcp_port();
    env.preference(std::string(tqz::kKeyInterface), "1");
    env.preference(std::string(tqz::kKeyClientServer), "1");
    env.preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
    const std::unique_ptr<Application> owned = env.make_application();
    Application& app = *owned;
    if (!app.start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    auto server = std::make_unique<TcpServerDialog>(app.dialogs());
    server->show();
    server->findChild<QPushButton*>(QStringLiteral("connect"))->click();
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(sim_path, {QStringLiteral("--tcp-connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                         QStringLiteral("--count"), QString::number(devices)});
    const auto connected = static_cast<std::size_t>(devices);
    if (!wait_until([&] { return tqz::connected_slots(app.link()).size() == connected; }, 60000)) {
        std::fprintf(stderr, "the devices did not connect\n");
        return 1;
    }
    server->done(2);
    server.reset();

    int failed = 0;
    for (const int jobs : {8, 1}) {
        SendAllDialog dialog(app.dialogs());
        dialog.show();
        dialog.push_jobs()->setValue(jobs);
        dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
        auto* close = dialog.findChild<QPushButton*>(QStringLiteral("close"));
        QElapsedTimer clock;
        const double cpu_before = cpu_seconds();
        clock.start();
        dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();
        // The push has ended when every row is there and Close is back.
        const bool ended = wait_until(
            [&] { return dialog.results()->rowCount() == devices && close->isEnabled(); }, 600000);
        const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = cpu_seconds() - cpu_before;
        int done = 0;
        for (int row = 0; row < dialog.results()->rowCount(); ++row)
            done += dialog.results()->item(row, 2)->text() == QStringLiteral("完了") ? 1 : 0;
        std::printf("push %3d devices  J=%d  wall %7.3f s  cpu %6.3f s  done %d/%d  peak rss %ld KiB%s\n",
                    devices, jobs, wall, cpu, done, devices, peak_rss_kib(), ended ? "" : "  (did not end)");
        std::fflush(stdout);
        failed |= ended && done == devices ? 0 : 1;
        dialog.done(2);
    }
    for (const std::string& text : env.ui->texts()) {
        if (text != "本機が自動切換えでない事を確認してください")
            std::printf("  box: %s\n", text.c_str());
    }
    app.tcp().tcp_close_all();
    sim.waitForFinished(10000);
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::unique_ptr<QApplication> application = make_bench_application(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {24, 96};
    int failed = 0;
    for (const int devices : counts) {
        if (devices < 1 || devices > tqz::kMaxServerDevices) {
            std::fprintf(stderr, "usage: push_bench [DEVICES 1..96 ...]\n");
            return 2;
        }
        failed |= bench_devices(devices, QStringLiteral(TQZ_SIM_PATH));
    }
    return failed;
}
