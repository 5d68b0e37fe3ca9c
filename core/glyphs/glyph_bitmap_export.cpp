/*
 * Names and saves one registration's picture, with the dialog title and the proposed file name
 * sharing number_text so that both show the same number. write_glyph_bitmap leaves the encoding to
 * write_bmp_file and reports a failure through the prompter.
 */
#include "core/glyphs/glyph_bitmap_export.h"

#include "core/glyphs/bmp_writer.h"
#include "core/model/field_encoding.h"

namespace tqz {

namespace {

std::string number_text(GlyphSize size, int index)
{
    return size == GlyphSize::large ? two_digits(index + 1) : three_digits(index + 1);
}

const char* size_word(GlyphSize size)
{
    switch (size) {
    case GlyphSize::large:
        return "大文字";
    case GlyphSize::medium:
        return "中文字";
    // Small leaves the switch for the return below it, which gives every path a result.
    case GlyphSize::small:
        break;
    }
    return "小文字";
}

}  // namespace

std::string bitmap_export_title(GlyphSize size, int index)
{
    return std::string(size_word(size)) + "外字登録番号" + number_text(size, index) + "をbmpファイルで保存";
}

std::string bitmap_export_name(GlyphSize size, int index)
{
    const char letter = size == GlyphSize::large ? 'l' : size == GlyphSize::medium ? 'm' : 's';
    return std::string("g") + letter + number_text(size, index) + ".bmp";
}

std::string bitmap_export_path(const std::string& chosen)
{
    return contains_suffix4(chosen, ".bmp") ? chosen : chosen + ".bmp";
}

bool write_glyph_bitmap(const PixelBuffer& picture, const std::string& path, Prompter& prompter)
{
    std::string error;
    if (write_bmp_file(path, picture, &error))
        return true;
    // The reason goes on a second line, and an empty one adds no stray line break.
    show_error(prompter, error.empty() ? "Can't file open" : "Can't file open\n" + error);
    return false;
}

}  // namespace tqz
