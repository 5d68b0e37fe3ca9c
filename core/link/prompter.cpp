/*
 * Fixes the captions, icons and wording of common boxes and questions, and leaves showing them to
 * the Prompter passed in.
 */
#include "core/link/prompter.h"

namespace tqz {

void show_success(Prompter& prompter, std::string_view text)
{
    prompter.message("Success", text, BoxIcon::none, true);
}

void show_error(Prompter& prompter, std::string_view text)
{
    prompter.message("Error", text, BoxIcon::error, true);
}

void show_warning(Prompter& prompter, std::string_view text)
{
    // Shares its caption with show_error(), so only the icon tells the two apart.
    prompter.message("Error", text, BoxIcon::warning, true);
}

bool ask_confirm_not_auto_switching(Prompter& prompter)
{
    return prompter.ask("本機の確認", "本機が自動切換えでない事を確認してください");
}

bool ask_create_other_sizes(Prompter& prompter)
{
    return prompter.ask("他サイズ作成", "この外字をベースに他のサイズを作成しますか？");
}

}  // namespace tqz
