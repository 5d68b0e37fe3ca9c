// The program's side of the link's outcomes: an acknowledgement or a failure becomes its box
// ("Success" or "Error", after the system sound), and a dispatched reply goes to the dialog
// that hears of replies (serial and TCP/IP alike). A dialog takes the reply window when it opens and gives it back when it ends, to the dialog that had it before (a
// dialog opened from a dialog, then closed, leaves the replies with the first one). Dialogs
// are kept as a stack; one that is destroyed without giving back simply drops out of it.
#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QString>

#include "core/link/link_outcomes.h"

namespace tqz {
class Prompter;
}

class ReentrancyGuard;
class SettingsDialog;

class ReplyWindows : public tqz::LinkOutcomes {
public:
    // Boxes open through `ui`.
    ReplyWindows(ReentrancyGuard&, tqz::Prompter& ui) : ui_(ui) {}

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
    // Whether an acknowledgement opens its box (the default), or is only told to the notice
    // (the status bar) when there is one. Failures are boxes always.
    void set_completion_boxes(bool shown) { completion_boxes_ = shown; }
    bool completion_boxes() const { return completion_boxes_; }
    void set_completion_notice(std::function<void(const QString&)> notice) { notice_ = std::move(notice); }

    // "Success" without an icon, or the notice.
    void acknowledged(const tqz::LinkAcknowledgement& acknowledgement) override;
    // "Error" with the error icon, or the warning icon for the program's own refusals.
    void failed(const tqz::LinkFailure& failure) override;

private:
    tqz::Prompter& ui_;
    bool completion_boxes_ = true;
    std::function<void(const QString&)> notice_;
    std::vector<QPointer<SettingsDialog>> stack_;
};
