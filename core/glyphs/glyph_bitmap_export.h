// A list cell's picture saved as a bitmap file: the Save As dialog's title and proposed name
// for a registration, the name finally written, and the write with its error box.
#pragma once

#include <string>

#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_picture.h"
#include "core/link/prompter.h"

namespace tqz {

// "大文字外字登録番号01をbmpファイルで保存", "中文字外字登録番号020をbmpファイルで保存", ...: the
// registration number (index + 1) with 2 digits for the large size, 3 for the others.
std::string bitmap_export_title(GlyphSize size, int index);
// "gl01.bmp", "gm020.bmp", "gs256.bmp".
std::string bitmap_export_name(GlyphSize size, int index);
// The name written: `chosen`, with ".bmp" appended unless contains_suffix4 finds ".bmp" in it.
std::string bitmap_export_path(const std::string& chosen);

// Writes `picture` as a 24-bit bitmap to `path` (an existing file is replaced only once the
// new one is complete). A failure shows "Can't file open" with the reason and returns false.
bool write_glyph_bitmap(const PixelBuffer& picture, const std::string& path, Prompter& prompter);

}  // namespace tqz
