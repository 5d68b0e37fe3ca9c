// What the program's benches share beyond the test support: the processor time of this
// process, a wait in the event loop that adds a known polling to the figures, and the Qt
// application of a bench.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>

// User plus system time of this process so far, in seconds.
double cpu_seconds();

// Runs the event loop, as the program's own does (sleeping only in it), until `done` or
// `timeout_ms`, looking at `done` every `poll_ms`. A long poll adds next to nothing to the
// processor time measured; a short precise one ends the wait soon after `done`.
bool loop_until(const std::function<bool()>& done, int timeout_ms, int poll_ms,
                Qt::TimerType timer_type = Qt::CoarseTimer);

// The application of a bench: on the offscreen platform unless QT_QPA_PLATFORM names one,
// and still running when its last window closes.
std::unique_ptr<QApplication> make_bench_application(int& argc, char** argv);
