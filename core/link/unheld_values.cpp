/*
 * Walks the stored schedule and, for a send-all run, the power-on page, and describes each value
 * that is neither a page nor PAS in the current page mode. The confirmation builds this list from
 * the image, which it only reads, and asks one question. A Yes therefore leaves the values as they
 * are.
 */
#include "core/link/unheld_values.h"

#include <cstddef>

#include "core/link/prompter.h"
#include "core/model/field_encoding.h"
#include "core/model/page_values.h"

namespace tqz {

namespace {

constexpr std::size_t kListedLines = 20;

// "ページ 201", or the raw value when it is no page at all.
std::string value_text(const ConfigImage& image, int value)
{
    const int page = page_index_of(image, value);
    // The index counts from 0 and shown pages from 1, so index 200 gives 201.
    if (page >= 0)
        return "ページ " + three_digits(page + 1);
    return "値 " + std::to_string(value);
}

}  // namespace

std::vector<std::string> unheld_values(const ConfigImage& image, UnheldScope scope)
{
    std::vector<std::string> lines;
    for (int day = 0; day < kScheduleDays; ++day) {
        for (int entry = 0; entry < kScheduleEntries; ++entry) {
            const int value =
                image.schedule_page[static_cast<std::size_t>(day)][static_cast<std::size_t>(entry)];
            // Off is stored as 257, above either page count, so it needs its own test; an empty
            // schedule could otherwise list 31 x 24 = 744 lines.
            if (value == kScheduleOff || is_page_or_pas(image, value))
                continue;
            lines.push_back("スケジュール 日 " + two_digits(day + 1) + " パターン番号 " +
                            two_digits(entry + 1) + ": " + value_text(image, value));
        }
    }
    if (scope == UnheldScope::send_all && !is_page_or_pas(image, image.power_on_page))
        lines.push_back("電源投入時ページ: " + value_text(image, image.power_on_page));
    return lines;
}

bool confirm_unheld_values(Prompter& prompter, const ConfigImage& image, UnheldScope scope)
{
    const std::vector<std::string> lines = unheld_values(image, scope);
    if (lines.empty())
        return true;
    std::string text = "次の値は今のページ モードの本機に設定できません (ページは " +
                       three_digits(page_count(image)) +
                       " まで)。\nスケジュールのページは OFF (000) "
                       "として送信され、電源投入時ページは本機が受け付けません。\n";
    for (std::size_t i = 0; i < lines.size() && i < kListedLines; ++i)
        text += "\n" + lines[i];
    // With 23 lines, 20 are listed and 3 counted here; the test also keeps the unsigned
    // subtraction from wrapping.
    if (lines.size() > kListedLines)
        text += "\nほか " + std::to_string(lines.size() - kListedLines) + " 件";
    text += "\n\nこのまま送信しますか？";
    return prompter.ask(kAppCaption, text);
}

}  // namespace tqz
