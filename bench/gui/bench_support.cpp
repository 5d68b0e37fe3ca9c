/*
 * Reads processor time and runs timed waits in a nested Qt event loop, which needs the application
 * built here to exist first.
 */
#include "bench_support.h"

#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

double cpu_seconds()
{
    rusage usage{};
    // RUSAGE_SELF leaves out child processes, such as a simulator started by a bench.
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool loop_until(const std::function<bool()>& done, int timeout_ms, int poll_ms, Qt::TimerType timer_type)
{
    const QDeadlineTimer deadline(timeout_ms);
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(timer_type);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The deadline is noticed only at a poll: 1000 ms polled every 300 ends near 1200.
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(poll_ms);
    if (!done())
        loop.exec();
    // Asked afresh, so `done` must bear repeated calls.
    return done();
}

std::unique_ptr<QApplication> make_bench_application(int& argc, char** argv)
{
    // Must precede the constructor, which picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return application;
}
