// Message boxes and questions: the one way the core talks to the operator. The program shows
// them as dialogs; tests and the command-line tool record or print them.
#pragma once

#include <string_view>

namespace tqz {

enum class BoxIcon { none, error, warning, question };

class Prompter {
public:
    virtual ~Prompter() = default;
    // A box with an OK button. `beep` asks for the system sound first.
    virtual void message(std::string_view caption, std::string_view text, BoxIcon icon, bool beep) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(std::string_view caption, std::string_view text) = 0;
};

inline constexpr std::string_view kAppCaption = "TQZ-470NRV";

// "Success" box without icon, after the system sound.
void show_success(Prompter& prompter, std::string_view text);
// "Error" box with the error icon, after the system sound.
void show_error(Prompter& prompter, std::string_view text);
// "Error" box with the warning icon, after the system sound.
void show_warning(Prompter& prompter, std::string_view text);

// "本機が自動切換えでない事を確認してください" (caption "本機の確認"); bulk runs do nothing on No.
bool ask_confirm_not_auto_switching(Prompter& prompter);
// "この外字をベースに他のサイズを作成しますか？" (caption "他サイズ作成").
bool ask_create_other_sizes(Prompter& prompter);

}  // namespace tqz
