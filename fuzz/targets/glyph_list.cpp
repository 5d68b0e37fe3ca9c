// The glyph list file reader, on any bytes as a ".tll", ".tlm" or ".tls" file.
//
// Input: one byte choosing the size, then the file.
//
// The store of that size takes the file's characters that are not white space, in order, one
// a position, and keeps what a short file does not reach; nothing else of the image changes
// (the other sizes, the slots' trailing positions). The checked reader takes a file of exactly
// the size's hexadecimal digits (upper-cased) and leaves the image untouched otherwise.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "core/glyphs/glyph_list_file.h"
#include "core/glyphs/glyph_model.h"

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// An image whose glyph positions hold a mark that no file character is (white space): a
// position the file does not reach keeps its mark.
const tqz::ConfigImage& marked_image()
{
    static const std::unique_ptr<tqz::ConfigImage> image = [] {
        auto marked = std::make_unique<tqz::ConfigImage>(tqz::fuzz::pristine());
        for (const tqz::GlyphSize size : tqz::kGlyphSizes) {
            for (int index = 0; index < tqz::glyph_geometry(size).registrations; ++index)
                std::ranges::fill(tqz::glyph_slot_whole(*marked, size, index), ' ');
        }
        return marked;
    }();
    return *image;
}

}  // namespace

TQZ_FUZZ_TARGET(glyph_list)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    const GlyphSize size = kGlyphSizes[in.byte() % kGlyphSizes.size()];
    const std::string_view text = in.rest();
    static const std::filesystem::path file = scratch_dir() / "list.tll";
    write_scratch(file, text);

    ConfigImage& image = spare_image(0);
    copy_image(image, marked_image());
    ConfigImage& expected = spare_image(1);
    copy_image(expected, image);
    const GlyphGeometry& g = glyph_geometry(size);
    std::size_t next = 0;
    for (int index = 0; index < g.registrations && next < text.size(); ++index) {
        for (char& position : glyph_slot(expected, size, index)) {
            while (next < text.size() && is_space(text[next]))
                ++next;
            if (next == text.size())
                break;
            position = text[next++];
        }
    }

    std::string error;
    TQZ_FUZZ_CHECK(read_glyph_list_file(image, size, file, &error));
    TQZ_FUZZ_CHECK(same_image(image, expected));

    // The checked reader takes exactly N x D hexadecimal digits, upper-cased, or nothing.
    std::string digits;
    for (const char c : text) {
        if (!is_space(c))
            digits += c;
    }
    const bool fits = digits.size() ==
                          static_cast<std::size_t>(g.registrations) * static_cast<std::size_t>(g.digits) &&
                      std::ranges::all_of(digits, [](char c) {
                          return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
                      });
    copy_image(image, marked_image());
    copy_image(expected, marked_image());
    if (fits) {
        std::size_t at = 0;
        for (int index = 0; index < g.registrations; ++index) {
            for (char& position : glyph_slot(expected, size, index)) {
                const char c = digits[at++];
                position = c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
            }
        }
    }
    TQZ_FUZZ_CHECK(read_checked_glyph_list_file(image, size, file).has_value() != fits);
    TQZ_FUZZ_CHECK(same_image(image, expected));
}
