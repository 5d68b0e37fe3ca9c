// Figures of the title editor:
//   1. opening it with 256 titles of 28 characters, from the menu command to the end of the
//      first paint of its listing (target: under 50 ms), over 20 openings;
//   2. the all-titles run ("全設定", 256 lines at 600 ms) against the simulator over loopback
//      TCP: its wall time against the nominal 256 x 600 ms = 153.6 s (target: within 1 %) and
//      the processor time the program takes meanwhile;
//   3. before it, the same run with "高速" (each title once the reply to the one before came;
//      target: under 2 s).
//
// Usage: title_dialog_bench [--open-only|--fast-only]   (QT_QPA_PLATFORM=offscreen or Xvfb)
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "bench_support.h"
#include "gui/app/app_font.h"
#include "gui/app/application.h"
#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/link/tcp_client_dialog.h"
#include "core/model/preferences.h"
#include "test_environment.h"

namespace {

// Runs the event loop (sleeping in it, as the program does) until `done`.
bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    return loop_until(done, timeout_ms, 20);
}

// Every title full: 28 different kanji of JIS level 1 (Shift-JIS 0x889F onwards).
void fill_titles(tqz::ConfigImage& image)
{
    for (int line = 0; line < tqz::kTitleLines; ++line) {
        std::string title;
        for (int c = 0; c < 28; ++c) {
            title += '\x88' + static_cast<char>((line + c) / 94 % 2);
            title += static_cast<char>(0x9F + (line + c) % 94);
        }
        image.page_title[static_cast<std::size_t>(line)] = title;
    }
}

// Finds when the listing has been painted: the paint event ends, then the dialog closes.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees the events of its other widgets too, so the
        // listing is picked by name. The flag lets just the first paint of an opening through.
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("title_listing") &&
            !painted) {
            painted = true;
            // The filter is called before the widget paints. The zero timer fires once control is
            // back in the event loop, so the painting itself is within the time.
            QTimer::singleShot(0, [this, watched] {
                elapsed_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                // Climbs from the listing to the dialog that holds it and closes it, which lets
                // run_command in measure_opening return.
                for (QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
                    if (auto* dialog = qobject_cast<TitleDialog*>(w)) {
                        dialog->done(2);
                        break;
                    }
                }
            });
        }
        // False passes the event on; true would swallow the paint and leave the listing undrawn.
        return false;
    }
    QElapsedTimer timer;
    bool painted = false;
    // -1 stands for an opening whose paint has not been seen; measure_opening leaves such runs
    // out.
    double elapsed_ms = -1;
};

void measure_opening(Application& app)
{
    fill_titles(app.image());
    std::vector<double> times;
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    for (int run = 0; run < 20; ++run) {
        watch.painted = false;
        watch.elapsed_ms = -1;
        app.session().link.bulk_busy = 0;
        watch.timer.start();
        // Has to block until the watch has closed the dialog, as elapsed_ms is read right after
        // it.
        app.main_window()->run_command(command::kTitles);
        if (watch.elapsed_ms >= 0)
            times.push_back(watch.elapsed_ms);
    }
    // Taken before the sort, after which front() is the smallest time and no longer the first.
    const double first = times.empty() ? -1 : times.front();
    qApp->removeEventFilter(&watch);
    if (times.empty()) {
        std::printf("title editor opening: the listing was never painted\n");
        return;
    }
    std::sort(times.begin(), times.end());
    std::printf("title editor, menu to drawn listing (256 titles of 28 characters, %zu openings):\n",
                times.size());
    // With 20 times the median shown is element 10, the upper of the two middle ones.
    std::printf("  first opening %.1f ms; min %.1f ms, median %.1f ms, max %.1f ms (target under 50 ms)\n",
                first, times.front(), times[times.size() / 2], times.back());
}

qsizetype logged_frames(const QString& log_dir)
{
    QFile log(log_dir + QStringLiteral("/sim.log"));
    log.open(QIODevice::ReadOnly);
    return log.readAll().count('\n');
}

// The all-titles run with "高速": the wall time, the processor time, the frames the simulator got.
bool measure_fast_run(Application& app, const QString& log_dir)
{
    const qsizetype frames_before = logged_frames(log_dir);
    TitleDialog dialog(app.dialogs());
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    QElapsedTimer wall;
    const double cpu_before = cpu_seconds();
    wall.start();
    dialog.findChild<QPushButton*>(QStringLiteral("set_all"))->click();
    if (!dialog.bulk_running() || !wait_until([&] { return !dialog.bulk_running(); }, 60000)) {
        std::printf("fast all-titles run: did not run to its end\n");
        return false;
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpu_seconds() - cpu_before;
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(false);  // the paced run next
    std::printf("fast all-titles run (高速) over loopback TCP (%lld frames received):\n",
                static_cast<long long>(logged_frames(log_dir) - frames_before));
    std::printf("  wall %.3f s (%.2f ms a title; target under 2 s), processor %.3f s\n", seconds,
                seconds * 1000 / tqz::kTitleLines, cpu);
    return true;
}

int measure_run(Application& app, const RecordingUserInterface& ui, const QString& log_dir, bool fast_only)
{
#ifndef TQZ_SIM_PATH
    std::printf("all-titles run: built without the simulator\n");
    return 0;
#else
    QProcess sim;
    sim.start(QStringLiteral(TQZ_SIM_PATH), {QStringLiteral("--tcp-listen"), QStringLiteral("0"),
                                             QStringLiteral("--log"), log_dir + QStringLiteral("/sim.log")});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000))
        return 1;
    const QString line = QString::fromUtf8(sim.readLine()).trimmed();
    const int port = line.mid(line.lastIndexOf(QLatin1Char(':')) + 1).toInt();
    app.image().port_number = std::to_string(port);
    app.session().link.select_number = 0;
    {
        TcpClientDialog dialog(app.dialogs());
        dialog.show();
        dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
        if (!wait_until([&] { return ui.count("Socket 接続 OK") > 0; }, 10000)) {
            std::printf("all-titles run: no connection to the simulator on port %d\n", port);
            return 1;
        }
        dialog.done(1);
    }
    if (!measure_fast_run(app, log_dir))
        return 1;
    if (fast_only)
        return 0;
    const qsizetype frames_before = logged_frames(log_dir);

    TitleDialog dialog(app.dialogs());
    dialog.show();
    QElapsedTimer wall;
    const double cpu_before = cpu_seconds();
    wall.start();
    dialog.findChild<QPushButton*>(QStringLiteral("set_all"))->click();
    if (!dialog.bulk_running() || !wait_until([&] { return !dialog.bulk_running(); }, 300000)) {
        std::printf("all-titles run: did not run to its end\n");
        return 1;
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpu_seconds() - cpu_before;
    const qsizetype frames = logged_frames(log_dir) - frames_before;
    const double nominal = tqz::kTitleLines * tqz::kTitleRunPeriodMs / 1000.0;
    std::printf("all-titles run against the simulator over loopback TCP (%lld frames received):\n",
                static_cast<long long>(frames));
    std::printf("  wall %.2f s, nominal %.1f s, %+.2f %% (target within 1 %%)\n", seconds, nominal,
                (seconds - nominal) / nominal * 100.0);
    std::printf("  processor time %.2f s, %.2f %% of one core\n", cpu, cpu / seconds * 100.0);
    sim.terminate();
    sim.waitForFinished();
    return 0;
#endif
}

}  // namespace

int main(int argc, char* argv[])
{
    TestEnvironment env;
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    apply_application_font();
    const bool open_only = argc > 1 && std::string(argv[1]) == "--open-only";
    const bool fast_only = argc > 1 && std::string(argv[1]) == "--fast-only";

    // The TCP/IP client role with the loopback host, so that no serial port is opened; the
    // port is the simulator's, once it listens.
    env.use_loopback_client(0);

    // Boxes go to the recording interface, which answers every question with Yes.
    const std::unique_ptr<Application> owned = env.make_application();
    Application& app = *owned;
    if (!app.start())
        return 1;
    measure_opening(app);
    if (open_only)
        return 0;
    return measure_run(app, *env.ui, QString::fromStdString(env.dir().string()), fast_only);
}
