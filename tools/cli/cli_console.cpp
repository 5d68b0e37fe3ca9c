/*
 * Writes messages and a progress bar to standard error, where both share the terminal's current
 * row. The bar has no line end, so a message first erases it; bar_on_screen_ records whether there
 * is one to erase.
 */
#include "cli_console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tqz::cli {

namespace {

constexpr int kBarWidth = 30;

void write_stderr(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

Console::Console(bool show_progress) : show_progress_(show_progress) {}

Console::~Console()
{
    end_progress();
}

void Console::clear_bar()
{
    if (bar_on_screen_) {
        write_stderr("\r\033[K");
        bar_on_screen_ = false;
        // Forgetting the text lets an unchanged bar be drawn again after a message.
        last_bar_.clear();
    }
}

void Console::line(std::string_view text)
{
    clear_bar();
    std::string out(kToolName);
    out += ": ";
    out += prefix_;
    out += text;
    out += '\n';
    write_stderr(out);
}

void Console::progress(std::string_view run, int done, int total, std::string_view percent_text)
{
    if (!show_progress_ || total <= 0)
        return;
    // With done 5 and total 8, 5 * 30 / 8 gives 18 '#' and 12 dots. The check above rules out
    // division by zero.
    const int filled = std::clamp(done, 0, total) * kBarWidth / total;
    std::string bar = "\r";
    bar += run;
    bar += " [";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    bar += "] ";
    bar += percent_text;
    // The erase code removes leftovers of a longer earlier bar.
    bar += " %\033[K";
    if (bar == last_bar_)
        return;
    write_stderr(bar);
    last_bar_ = std::move(bar);
    bar_on_screen_ = true;
}

void Console::end_progress()
{
    clear_bar();
}

bool stderr_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

}  // namespace tqz::cli
