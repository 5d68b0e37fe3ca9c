// What the page dialogs keep between openings. The program owns one record for its whole run;
// it is neither saved nor reset by a new settings file (File > New).
#pragma once

#include <cstdint>

namespace tqz {

struct PageChoices {
    // The selected title line 0..255, shared by the title editor, the title position, auto
    // switching and glyph insertion dialogs; in 2-line mode the auto switching dialog reads it
    // as a page index and shows no selection for 128 and above.
    std::int32_t selected_page = 0;
    // The display page dialog's on/off choice: 0 off, 1 on.
    std::int32_t display_on = 1;
    // The glyph insertion dialog's size: 0 small, 1 medium, 2 large.
    std::int32_t insert_glyph_size = 0;
    // The schedule dialog's day 0..30 and pattern number 0..23.
    std::int32_t schedule_day = 0;
    std::int32_t schedule_entry = 0;
};

}  // namespace tqz
