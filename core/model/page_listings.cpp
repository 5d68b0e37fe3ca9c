/*
 * Formats the rows of the page dialogs' listings from the settings image, which it only reads.
 * listing_first gives the start of the block to show, and the row functions each build one line of
 * it. They clamp an index outside its range to the nearest valid one, so a row always comes back.
 */
#include "core/model/page_listings.h"

#include <cstddef>

#include "core/model/config_image.h"
#include "core/model/field_encoding.h"

namespace tqz {

namespace {

constexpr char kFullWidthSpace[] = "\x81\x40";

std::string page_prefix(int page)
{
    return "P" + three_digits(page + 1) + " = ";
}

int clamped(int index)
{
    return index < 0 ? 0 : index >= kTitleLines ? kTitleLines - 1 : index;
}

}  // namespace

int listing_first(int selected, int rows)
{
    // A row count of 0 must not reach the remainder below. With 32 rows, selection 37 gives 37 - 5
    // = 32.
    if (selected <= 0 || rows <= 0)
        return 0;
    return selected - selected % rows;
}

std::string title_listing_row(const ConfigImage& image, int line)
{
    line = clamped(line);
    std::string row = "P";
    if (image.page_mode == 1) {
        row += three_digits(line / 2 + 1);
        row += line % 2 == 0 ? "T= " : "B= ";
    } else {
        row += three_digits(line + 1) + " = ";
    }

    const std::string& title = image.page_title[static_cast<std::size_t>(line)];
    for (std::size_t i = 0; i < title.size(); ++i) {
        // A user-defined character of the first block has no form the font could show.
        if (i % 2 == 0 && i + 1 < title.size() && title[i] == '\x10') {
            row += kFullWidthSpace;
            // Skips the second byte of the pair; two bytes replace two, so title.size() still
            // gives the width shown.
            ++i;
            continue;
        }
        row += title[i];
    }
    // Every row is 56 bytes of title wide. A title of odd length (half-width characters)
    // takes one half-width space first, so that no half of a full-width space shows.
    std::size_t width = title.size();
    if (width < kTitleWireBytes && width % 2 == 1) {
        row += ' ';
        ++width;
    }
    // A title of 5 bytes has become 6 by now and takes 25 full-width spaces.
    for (; width < kTitleWireBytes; width += 2)
        row += kFullWidthSpace;
    return row;
}

std::string title_position_listing_row(const ConfigImage& image, int page)
{
    page = clamped(page);
    return page_prefix(page) + (image.title_position[static_cast<std::size_t>(page)] == 0 ? "上" : "下");
}

std::string auto_switch_listing_row(const ConfigImage& image, int page)
{
    page = clamped(page);
    return page_prefix(page) + two_digits(image.auto_switch_time[static_cast<std::size_t>(page)]) + " 秒";
}

std::string schedule_listing_row(const ConfigImage& image, int day, int entry)
{
    day = day < 0 ? 0 : day >= kScheduleDays ? kScheduleDays - 1 : day;
    entry = entry < 0 ? 0 : entry >= kScheduleEntries ? kScheduleEntries - 1 : entry;
    const auto d = static_cast<std::size_t>(day);
    const auto e = static_cast<std::size_t>(entry);
    std::string row = two_digits(entry + 1) + " = " + two_digits(image.schedule_hour[d][e]) + ":" +
                      two_digits(image.schedule_minute[d][e]) + " ";
    // The meaning of the value depends on the page mode: with 128 pages, 128 is "PAS "; with 256
    // pages it is "P129". Each form is four characters wide.
    const int page = image.schedule_page[d][e];
    const int count = page_count(image);
    if (page == count)
        row += "PAS ";
    else if (page >= 0 && page < count)
        row += "P" + three_digits(page + 1);
    else
        row += "--- ";
    return row;
}

}  // namespace tqz
