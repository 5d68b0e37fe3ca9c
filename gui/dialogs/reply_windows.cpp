#include "gui/dialogs/reply_windows.h"

#include <algorithm>

#include "core/link/prompter.h"
#include "core/model/escaped_text.h"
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
    // A run that a silent device ends names where: the box's own text, then the step and the
    // command that got no answer (its start: a title or a glyph is long).
    std::string text = failure.text;
    if (failure.kind == tqz::LinkFailureKind::no_connect && failure.step > 0) {
        constexpr std::size_t kShownCommand = 24;
        text += "\nステップ " + std::to_string(failure.step) + ": " +
                tqz::escape_bytes(std::string_view(failure.command).substr(0, kShownCommand));
        if (failure.command.size() > kShownCommand)
            text += "…";
    }
    ui_.message("Error", text, icon, true);
}
