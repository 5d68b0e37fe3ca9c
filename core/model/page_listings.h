// The texts of the listing areas of the page dialogs: eight title lines in the title editor,
// 32 pages with their positions or switching times, the 24 entries of a schedule day. A dialog shows the block of rows that
// holds the selected line or page.
//
// A title row is Shift-JIS bytes like the title it shows (the widget converts it); the other
// rows hold no title and are UTF-8 text like every other text the core hands to a widget.
#pragma once

#include <string>
#include <string_view>

namespace tqz {

struct ConfigImage;

inline constexpr int kTitleListingRows = 8;
inline constexpr int kPageListingRows = 32;
inline constexpr int kScheduleListingRows = 24;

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

// The schedule listing's header, over its three columns.
inline constexpr std::string_view kScheduleListingHeader =
    "時 分 ページ　　 　　時 分 ページ　　　　時 分 ページ";

// "01 = 07:30 P012": entry number, hour and minute, then the page as it is sent: "P" and its
// number for a page of the page mode, "PAS " for automatic switching, "--- " otherwise
// (off, or a page the mode does not have, which goes out as off).
std::string schedule_listing_row(const ConfigImage& image, int day, int entry);

}  // namespace tqz
