// Keeps the link work of the program from nesting. Everything runs on the GUI thread, but a
// message box runs a nested event loop: without this guard a serial line, a socket
// notification or a timer tick that comes in while a box is open would start its own
// dispatch inside the one that raised the box. The serial dispatch, the socket
// notifications, the Set buttons, the main window's reply time-out check and the bulk-run
// ticks all run through one guard.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

class ReentrancyGuard {
public:
    using Work = std::function<void()>;

    // True while some guarded work runs (a box may be open inside it).
    bool busy() const { return depth_ > 0; }

    // Runs `work` now when nothing else runs; otherwise queues it, to run once the running
    // work has returned (in the order the works were queued).
    void run_or_defer(Work work);

    // Runs `work` now when nothing else runs and returns true; otherwise does nothing and
    // returns false (for timer ticks: the tick is skipped, the next one comes anyway).
    bool run_if_free(const Work& work);

    std::size_t deferred_count() const { return deferred_.size(); }

private:
    void run(const Work& work);
    void run_deferred();

    int depth_ = 0;
    bool draining_ = false;
    std::deque<Work> deferred_;
};
