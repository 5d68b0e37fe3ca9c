// The texts of the listing areas of the page dialogs: eight title lines in the title editor,
// 32 pages with their positions or switching times. A dialog shows the block of rows that
// holds the selected line or page.
//
// A title row is Shift-JIS bytes like the title it shows (the widget converts it); the other
// rows hold no title and are UTF-8 text like every other text the core hands to a widget.
#pragma once

#include <string>

namespace tqz {

struct ConfigImage;

inline constexpr int kTitleListingRows = 8;
inline constexpr int kPageListingRows = 32;

// The first line or page shown: the largest multiple of `rows` that is not above `selected`
// (0 for a selection below 0).
int listing_first(int selected, int rows);

// "P001 = " (1-line mode) or "P001T= " / "P001B= " (2-line mode), then the title of the line,
// where a user-defined character whose first byte is 0x10 shows as a full-width space, then
// spaces up to 56 bytes of title so that every row is equally wide.
std::string title_listing_row(const ConfigImage& image, int line);

// "P001 = 上" or "P001 = 下".
std::string title_position_listing_row(const ConfigImage& image, int page);

// "P001 = 03 秒".
std::string auto_switch_listing_row(const ConfigImage& image, int page);

}  // namespace tqz
