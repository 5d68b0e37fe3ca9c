// The glyph state that outlives the glyph dialogs, one for the program's whole run: the page
// the lists show, the editors' modified flag and sample character, and each size's current
// list file. Never saved.
#pragma once

#include <array>
#include <cstddef>

#include "core/glyphs/glyph_list_file.h"
#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_state.h"

struct GlyphWorkspace {
    tqz::GlyphState state;
    std::array<tqz::GlyphListFileState, 3> files{};  // large, medium, small

    tqz::GlyphListFileState& file(tqz::GlyphSize size) { return files[static_cast<std::size_t>(size)]; }
};
