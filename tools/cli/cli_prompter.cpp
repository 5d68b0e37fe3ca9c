/*
 * Keeps each error or warning text as one queued line until the caller takes or discards it.
 */
#include "cli_prompter.h"

#include <utility>

namespace tqz::cli {

void CliPrompter::message(std::string_view, std::string_view text, BoxIcon icon, bool)
{
    if (icon != BoxIcon::error && icon != BoxIcon::warning)
        return;
    pending_.push_back(one_line(text));
}

bool CliPrompter::ask(std::string_view, std::string_view)
{
    return true;
}

std::vector<std::string> CliPrompter::take_problems()
{
    // Set here and not in message(), so a box dropped by discard_problems() leaves the run's
    // success untouched.
    if (!pending_.empty())
        problem_seen_ = true;
    return std::exchange(pending_, {});
}

std::string one_line(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // A break that ends the text adds nothing: "A\r\nB\n" gives "A: B".
            if (i + 1 < text.size())
                line += ": ";
            continue;
        }
        line += c;
    }
    return line;
}

}  // namespace tqz::cli
