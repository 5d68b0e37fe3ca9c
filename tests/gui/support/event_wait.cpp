#include "event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Wakes for the next timer tick or socket event, or after 50 ms at the latest.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
