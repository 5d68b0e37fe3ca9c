/*
 * Finds the digits of a registration inside the ConfigImage and the bit of a digit that stands for
 * a pixel. Three constant geometry records supply the sizes for both. Pixel access is bounded by
 * pixel_digit and slot access by glyph_index_exists, and the views returned point into the image,
 * so writing through them changes the store. store_work_glyph does not set the unsaved mark; that
 * is left to its caller.
 */
#include "core/glyphs/glyph_model.h"

#include <algorithm>
#include <utility>

namespace tqz {

namespace {

// The fields depend on each other: digits per row is pixels / 4, and digits is that times the
// rows, as in 48 / 4 = 12 and 12 * 48 = 576. The pixel arithmetic below relies on both.
constexpr GlyphGeometry kLarge{70, 48, 12, 48, 576, static_cast<int>(kGlyphLargeSlot), 'L', ".tll"};
constexpr GlyphGeometry kMedium{160, 32, 8, 32, 256, static_cast<int>(kGlyphMediumSlot), 'M', ".tlm"};
constexpr GlyphGeometry kSmall{256, 24, 6, 24, 144, static_cast<int>(kGlyphSmallSlot), 'S', ".tls"};

// The digit that holds pixel (row, column), or nothing outside the grid and the glyph.
std::optional<std::size_t> pixel_digit(std::size_t glyph_size, GlyphSize size, int row, int column)
{
    const GlyphGeometry& g = glyph_geometry(size);
    if (row < 0 || row >= g.rows || column < 0 || column >= g.pixels)
        return std::nullopt;
    // Medium, row 2, column 9: 2 * 8 + 9 / 4 = 18, so the pixel is in digit 18.
    const auto digit = static_cast<std::size_t>(row * g.digits_per_row + column / 4);
    if (digit >= glyph_size)
        return std::nullopt;
    return digit;
}

}  // namespace

bool glyph_index_exists(GlyphSize size, int index)
{
    return index >= 0 && index < glyph_geometry(size).registrations;
}

const GlyphGeometry& glyph_geometry(GlyphSize size)
{
    switch (size) {
    case GlyphSize::large:
        return kLarge;
    case GlyphSize::medium:
        return kMedium;
    case GlyphSize::small:
        break;
    }
    return kSmall;
}

int glyph_digit_value(char digit)
{
    const auto code = static_cast<unsigned char>(digit);
    // 'A' (65) gives 10. A lower-case 'a' (97) gives 42, whose low four bits are also 10, so
    // callers mask the result before using it as pixels.
    return code > '9' ? code - 55 : code - 48;
}

char glyph_digit_char(int value)
{
    return static_cast<char>(value <= 9 ? '0' + value : 'A' + (value - 10));
}

bool glyph_pixel(std::span<const char> glyph, GlyphSize size, int row, int column)
{
    const std::optional<std::size_t> digit = pixel_digit(glyph.size(), size, row, column);
    return digit && (glyph_digit_value(glyph[*digit]) & (8 >> (column % 4))) != 0;
}

bool set_glyph_pixel(std::span<char> glyph, GlyphSize size, int row, int column, bool lit)
{
    const std::optional<std::size_t> digit = pixel_digit(glyph.size(), size, row, column);
    if (!digit)
        return false;
    // The leftmost of the four pixels is bit 8. Column 9 is the second pixel of its digit: 8 >> 1
    // = 4.
    const int mask = 8 >> (column % 4);
    // Cut to four bits because glyph_digit_char needs 0..15. As a side effect a lower-case digit
    // is written back in upper case.
    int value = glyph_digit_value(glyph[*digit]) & 0xF;
    value = lit ? value | mask : value & ~mask;
    glyph[*digit] = glyph_digit_char(value);
    return true;
}

std::optional<std::uint16_t> glyph_device_code(GlyphSize size, int index)
{
    if (!glyph_index_exists(size, index))
        return std::nullopt;
    // The low byte of the code runs from 0x21 to 0x7E and then moves on to the next high byte, so
    // each range has its own offset. Index 25 gives 0xA37E and index 26 gives 0xA421; likewise 119
    // gives 0xA47E and 120 gives 0xA521.
    if (index <= 25)
        return static_cast<std::uint16_t>(index + 0xA365);
    if (index <= 119)
        return static_cast<std::uint16_t>(index + 0xA407);
    if (index <= 213)
        return static_cast<std::uint16_t>(index + 0xA4A9);
    return static_cast<std::uint16_t>(index + 0xA54B);
}

std::span<char> glyph_slot_whole(ConfigImage& image, GlyphSize size, int index)
{
    if (!glyph_index_exists(size, index))
        return {};
    const auto i = static_cast<std::size_t>(index);
    switch (size) {
    case GlyphSize::large:
        return image.glyphs_large[i];
    case GlyphSize::medium:
        return image.glyphs_medium[i];
    case GlyphSize::small:
        break;
    }
    return image.glyphs_small[i];
}

std::span<char> glyph_slot(ConfigImage& image, GlyphSize size, int index)
{
    const std::span<char> whole = glyph_slot_whole(image, size, index);
    // Must come before first(), which is undefined when asked for more elements than the span has.
    if (whole.empty())
        return {};
    return whole.first(static_cast<std::size_t>(glyph_geometry(size).digits));
}

std::span<const char> glyph_slot(const ConfigImage& image, GlyphSize size, int index)
{
    // The cast selects the writable overload, which only forms a view and writes nothing; the
    // result is narrowed to const again on return.
    return glyph_slot(const_cast<ConfigImage&>(image), size, index);
}

bool glyphs_unsaved(const ConfigImage& image, GlyphSize size)
{
    // The enum value is the array index, so the order of GlyphSize decides which mark belongs to
    // which size.
    return image.glyphs_unsaved[static_cast<std::size_t>(size)] != 0;
}

void set_glyphs_unsaved(ConfigImage& image, GlyphSize size, bool unsaved)
{
    image.glyphs_unsaved[static_cast<std::size_t>(size)] = unsaved ? 1 : 0;
}

bool any_glyphs_unsaved(const ConfigImage& image)
{
    for (const std::int32_t unsaved : image.glyphs_unsaved) {
        if (unsaved != 0)
            return true;
    }
    return false;
}

bool load_work_glyph(ConfigImage& image, GlyphSize size, int index)
{
    const std::span<const char> slot = glyph_slot(std::as_const(image), size, index);
    if (slot.empty())
        return false;
    std::copy(slot.begin(), slot.end(), image.glyph_work.begin());
    return true;
}

bool store_work_glyph(ConfigImage& image, GlyphSize size, int index)
{
    const std::span<char> slot = glyph_slot(image, size, index);
    if (slot.empty())
        return false;
    std::copy_n(image.glyph_work.begin(), slot.size(), slot.begin());
    return true;
}

}  // namespace tqz
