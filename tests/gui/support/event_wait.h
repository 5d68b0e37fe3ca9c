// Waiting in a test while the program's timers and sockets run. QTest::qWaitFor sleeps 10 ms
// between its rounds of events, which stretches a run of short timer ticks tenfold; this
// wait sleeps only until the next event comes.
#pragma once

#include <functional>

// Handles events until `done` is true (true) or `timeout_ms` has passed (false).
bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000);
