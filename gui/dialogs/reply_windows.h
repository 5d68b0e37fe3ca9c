// Which dialog hears of the replies dispatched (serial and TCP/IP alike: the link's outcome
// sink). A dialog takes the reply window when it opens and gives it back when it ends, to the dialog that had it before (a
// dialog opened from a dialog, then closed, leaves the replies with the first one). Dialogs
// are kept as a stack; one that is destroyed without giving back simply drops out of it.
#pragma once

#include <vector>

#include <QPointer>

#include "core/link/link_outcomes.h"

class ReentrancyGuard;
class SettingsDialog;

class ReplyWindows : public tqz::LinkOutcomes {
public:
    explicit ReplyWindows(ReentrancyGuard&) {}

    // `dialog` becomes the reply window; the one before gets it back when `dialog` gives it
    // back. Taking it again while on top changes nothing.
    void take(SettingsDialog* dialog);
    // `dialog` leaves the stack (wherever it is in it); the reply window is then the most
    // recent dialog still there, or none.
    void give_back(SettingsDialog* dialog);

    // The reply window now; null when no dialog is open.
    SettingsDialog* current() const;

    // Tells the reply window what a dispatched reply was, so that a dialog waiting for a
    // glyph can show it. With no dialog open nobody hears of it (the reply was handled by the
    // link all the same).
    void dispatched(const tqz::DispatchResult& result) override;

private:
    std::vector<QPointer<SettingsDialog>> stack_;
};
