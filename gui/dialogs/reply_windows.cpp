#include "gui/dialogs/reply_windows.h"

#include <algorithm>

#include "core/link/failure_detail.h"
#include "core/link/prompter.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/link/reentrancy_guard.h"

void ReplyWindows::take(SettingsDialog* dialog)
{
    if (current() == dialog)
        return;
    stack_.emplace_back(dialog);
}

void ReplyWindows::give_back(SettingsDialog* dialog)
{
    std::erase_if(stack_,
                  [dialog](const QPointer<SettingsDialog>& entry) { return !entry || entry == dialog; });
}

SettingsDialog* ReplyWindows::current() const
{
    const auto live = std::find_if(stack_.rbegin(), stack_.rend(),
                                   [](const QPointer<SettingsDialog>& entry) { return !entry.isNull(); });
    return live == stack_.rend() ? nullptr : live->data();
}

void ReplyWindows::dispatched(const tqz::DispatchResult& result)
{
    // The one check of a reply nobody waits for: no dialog open, or one that takes none.
    if (SettingsDialog* target = current(); target && target->takes_replies())
        target->reply_dispatched(result);
}

void ReplyWindows::acknowledged(const tqz::LinkAcknowledgement& acknowledgement)
{
    if (!completion_boxes_ && notice_) {
        notice_(QString::fromStdString(acknowledgement.text));
        return;
    }
    ui_.message("Success", acknowledgement.text, tqz::BoxIcon::none, true);
}

void ReplyWindows::failed(const tqz::LinkFailure& failure)
{
    const tqz::BoxIcon icon = failure.severity == tqz::LinkFailureSeverity::warning ? tqz::BoxIcon::warning
                                                                                    : tqz::BoxIcon::error;
    // Its own text, then where and why (and the step of a run that a silent device ended).
    ui_.message("Error", tqz::failure_box_text(failure), icon, true);
}
