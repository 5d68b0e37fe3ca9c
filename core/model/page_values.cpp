#include "core/model/page_values.h"

#include "core/model/config_image.h"

namespace tqz {

namespace {

// Page index 128, page 129: the one page whose index is a page count.
constexpr int kSwappedIndex = 128;

}  // namespace

int page_value(const ConfigImage& image, int page_index)
{
    if (page_index == kSwappedIndex && page_count(image) == kSwappedIndex)
        return kTitleLines;
    return page_index;
}

int page_index_of(const ConfigImage& image, int value)
{
    const int count = page_count(image);
    if (value == count || value < 0 || value > kTitleLines)
        return -1;
    if (value == kTitleLines)
        return kSwappedIndex;  // 2-line mode: page 129
    return value;
}

bool is_page_of_mode(const ConfigImage& image, int value)
{
    return value >= 0 && value < page_count(image);
}

bool is_page_or_pas(const ConfigImage& image, int value)
{
    return is_page_of_mode(image, value) || value == page_count(image);
}

int schedule_page_of_choice(const ConfigImage& image, int index)
{
    return index > page_count(image) ? kScheduleOff : index;
}

int schedule_choice_of_page(const ConfigImage& image, int value)
{
    const int count = page_count(image);
    if (value == kScheduleOff)
        return count + 1;
    return value >= 0 && value <= count ? value : -1;
}

void change_page_mode(ConfigImage& image, int page_mode)
{
    const int old_count = page_count(image);
    image.page_mode = page_mode;
    const int new_count = page_count(image);
    if (new_count == old_count)
        return;
    auto move = [old_count, new_count](std::int32_t& value) {
        if (value == old_count)
            value = new_count;
        else if (value == new_count)
            value = old_count;
    };
    move(image.power_on_page);
    move(image.display_page);
    // The display page is no setting of the file: one the new mode lacks goes back to page 1,
    // so that its combo shows what its Set sends.
    if (!is_page_or_pas(image, image.display_page))
        image.display_page = 0;
    for (auto& day : image.schedule_page) {
        for (std::int32_t& page : day)
            move(page);
    }
}

}  // namespace tqz
