// Figures of the desktop program's two settings runs against the simulator, with the
// program's own periods (300 ms a step): the wall time of the send-all run (310 steps,
// nominally 93.0 s) and of the read-all run (306 steps, 91.8 s), how far each is from its
// nominal time, and the processor time the program spends during each run.
//
// The program runs in this process on the offscreen platform, with its real dialogs,
// transports and timers; the simulator is a child process, over loopback TCP (client role)
// or a pseudo-terminal (RS-485, slave address 5).
//
//     settings_runs_bench [tcp|pty|both]      (default both; about 3 minutes per link)
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>

#include "bench_support.h"
#include "core/link/bulk_steps.h"
#include "core/model/preferences.h"
#include "core/model/settings_file.h"
#include "gui/app/application.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/link/tcp_client_dialog.h"
#include "test_environment.h"

namespace {

// Runs the event loop, as the program's own would, until `done` or `timeout_ms`; polls `done`
// every 100 ms only, so that the wait adds next to nothing to the processor time measured.
bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    return loop_until(done, timeout_ms, 100);
}

// A configuration with every title, every schedule day and the single settings filled.
void write_settings(const std::filesystem::path& file)
{
    tqz::ConfigImage image;
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    for (std::size_t line = 0; line < tqz::kTitleLines; ++line) {
        for (int i = 0; i < 10; ++i)
            image.page_title[line] += "\x82\x60";  // ＡＡＡ...
    }
    for (std::size_t day = 0; day < tqz::kScheduleDays; ++day) {
        for (std::size_t entry = 0; entry < tqz::kScheduleEntries; ++entry)
            image.schedule_page[day][entry] = static_cast<int>((day + entry) % 256);
    }
    tqz::write_settings_file(image, file);
}

struct Figures {
    double wall_s = 0;
    double cpu_s = 0;
    bool completed = false;
};

// Presses the dialog's start button and measures until the dialog has closed itself.
template <class Dialog>
Figures measure(Application& app, const char* button)
{
    Dialog dialog(app.dialogs());
    dialog.show();
    QElapsedTimer clock;
    const double cpu_before = cpu_seconds();
    clock.start();
    Figures figures;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&] {
        figures.wall_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        figures.cpu_s = cpu_seconds() - cpu_before;
    });
    dialog.template findChild<QPushButton*>(QString::fromLatin1(button))->click();
    figures.completed = dialog.bulk_running() && wait_until([&] { return !dialog.isVisible(); }, 200000);
    return figures;
}

void report(const char* run, const char* link, int steps, int period_ms, const Figures& figures)
{
    const double nominal = steps * period_ms / 1000.0;
    if (!figures.completed) {
        std::printf("%-9s %-7s did not finish (%.2f s)\n", run, link, figures.wall_s);
        return;
    }
    std::printf("%-9s %-7s wall %7.3f s  nominal %6.1f s  %+6.2f %%   cpu %6.3f s = %5.2f %% of a core\n",
                run, link, figures.wall_s, nominal, (figures.wall_s - nominal) * 100.0 / nominal,
                figures.cpu_s, figures.cpu_s * 100.0 / figures.wall_s);
    std::fflush(stdout);
}

// The simulator, the program linked to it, and both runs.
int bench_link(bool tcp, const QString& sim_path)
{
    // Boxes go to the recording interface, which answers Yes to the run's question.
    TestEnvironment env;

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString pty = QString::fromStdString((env.dir() / "com1").string());
    sim.start(sim_path, tcp ? QStringList{QStringLiteral("--tcp-listen"), QStringLiteral("0")}
                            : QStringList{QStringLiteral("--pty"), pty, QStringLiteral("--address"),
                                          QStringLiteral("5")});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
    // Either leaves the send-all dialog's backup unticked: the send alone.
    if (tcp)
        env.use_loopback_client(first.section(QLatin1Char(':'), -1).toInt());
    else
        env.use_serial(pty.toStdString(), 1);

    const std::unique_ptr<Application> owned = env.make_application();
    Application& app = *owned;
    if (!app.start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    if (tcp) {
        TcpClientDialog dialog(app.dialogs());
        dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
        if (!wait_until([&] { return env.ui->count("Socket 接続 OK") > 0; }, 10000)) {
            std::fprintf(stderr, "no connection to the simulator\n");
            return 1;
        }
        dialog.done(1);
    } else {
        app.link().target_address = 5;
    }
    const std::filesystem::path file = env.dir() / "bench.dat";
    write_settings(file);
    tqz::read_settings_file(app.image(), file);

    const char* name = tcp ? "TCP/IP" : "RS-485";
    report("send-all", name, tqz::kSendAllSteps, tqz::kSendAllPeriodMs,
           measure<SendAllDialog>(app, "send_all"));
    wait_until([] { return false; }, 1000);  // the last acknowledgement
    report("read-all", name, tqz::kReadAllSteps, tqz::kReadAllPeriodMs,
           measure<ReadSettingsDialog>(app, "read"));
    for (const std::string& text : env.ui->texts()) {
        if (text != "本機が自動切換えでない事を確認してください" && text != "Success" &&
            text != "Socket ＯＫ" && text != "Socket 接続 OK")
            std::printf("  box: %s\n", text.c_str());
    }
    sim.kill();
    sim.waitForFinished();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::unique_ptr<QApplication> application = make_bench_application(argc, argv);
    const std::string which = argc > 1 ? argv[1] : "both";
    if (which != "tcp" && which != "pty" && which != "both") {
        std::fprintf(stderr, "usage: settings_runs_bench [tcp|pty|both]\n");
        return 2;
    }
    int failed = 0;
    if (which != "pty")
        failed |= bench_link(true, QStringLiteral(TQZ_SIM_PATH));
    if (which != "tcp")
        failed |= bench_link(false, QStringLiteral(TQZ_SIM_PATH));
    return failed;
}
