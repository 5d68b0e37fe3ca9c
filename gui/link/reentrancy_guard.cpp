/*
 * Runs work at once when free; when busy, run_or_defer queues it and run_if_free refuses it with
 * false. The outermost run drains the queue in the order of arrival once its own work is done.
 */
#include "gui/link/reentrancy_guard.h"

#include <utility>

namespace {

// Lowers the depth again even when the work throws.
class DepthScope {
public:
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& depth_;
};

}  // namespace

void ReentrancyGuard::run_or_defer(Work work)
{
    if (busy()) {
        deferred_.push_back(std::move(work));
        return;
    }
    run(work);
}

bool ReentrancyGuard::run_if_free(const Work& work)
{
    if (busy())
        return false;
    run(work);
    return true;
}

void ReentrancyGuard::run(const Work& work)
{
    {
        DepthScope scope(depth_);
        work();
    }
    // A nested run ends with the depth still above 0 and leaves the queue to the outer one.
    if (depth_ == 0)
        run_deferred();
}

void ReentrancyGuard::run_deferred()
{
    // Only the outermost caller drains; work queued while draining joins the same loop.
    if (draining_)
        return;
    draining_ = true;
    while (!deferred_.empty()) {
        Work next = std::move(deferred_.front());
        deferred_.pop_front();
        DepthScope scope(depth_);
        next();
    }
    draining_ = false;
}
