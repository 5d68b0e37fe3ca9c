// Which dialog receives the reply notifications of the TCP/IP link. A dialog takes the reply
// window when it opens and gives it back when it ends, to the dialog that had it before (a
// dialog opened from a dialog, then closed, leaves the replies with the first one). Dialogs
// are kept as a stack; one that is destroyed without giving back simply drops out of it.
#pragma once

#include <vector>

#include <QPointer>

class ReentrancyGuard;
class SettingsDialog;

namespace tqz {
struct DispatchResult;
}

class ReplyWindows {
public:
    explicit ReplyWindows(ReentrancyGuard& guard) : guard_(guard) {}

    // `dialog` becomes the reply window; the one before gets it back when `dialog` gives it
    // back. Taking it again while on top changes nothing.
    void take(SettingsDialog* dialog);
    // `dialog` leaves the stack (wherever it is in it); the reply window is then the most
    // recent dialog still there, or none.
    void give_back(SettingsDialog* dialog);

    // The reply window now; null when no dialog is open.
    SettingsDialog* current() const;

    // Hands a reply notification to the reply window: a queued call, which runs the dialog's
    // reply_notification through the guard. With no reply window the notification is lost,
    // as a message posted to a closed window was.
    void notify() const;

    // Tells the reply window what a dispatched reply was (a serial line; the TCP/IP replies
    // are dispatched by the reply window itself), so that a dialog waiting for a glyph can
    // show it.
    void dispatched(const tqz::DispatchResult& result) const;

private:
    ReentrancyGuard& guard_;
    std::vector<QPointer<SettingsDialog>> stack_;
};
