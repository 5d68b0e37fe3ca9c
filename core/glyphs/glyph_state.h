// Glyph state shared by the editors and the list dialogs of all three sizes. It lives for the
// whole run and is never saved. (The transfer flags glyph_transfer_busy, glyph_bulk and
// glyph_bulk_mode are part of the LinkState, next to the other run-time flags of the link.)
#pragma once

#include <cstdint>
#include <string>

#include "core/link/prompter.h"

namespace tqz {

struct GlyphState {
    // Page shown by the list dialogs, 0-based; one value for the three lists, kept between
    // openings.
    std::int32_t glyph_page = 0;
    // Set by every mouse button press in an editor; cleared by a confirmed buffer clear or
    // list New. Decides whether those two ask first.
    std::int32_t glyph_modified = 0;
    // The editors' sample character (Shift-JIS, two bytes), empty unless the sample box holds
    // a double-byte character.
    std::string sample_char;
};

// The question of the editor's buffer clear and the list's New, asked only when
// glyph_modified is set.
inline bool ask_new_without_saving(Prompter& prompter)
{
    return prompter.ask("新規作成", "データを保存せずに新規作成しますか？");
}

}  // namespace tqz
