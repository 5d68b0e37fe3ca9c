#include "glyphs/glyph_model.h"

#include <algorithm>
#include <stdexcept>

namespace tqz {

namespace {

constexpr GlyphGeometry kLarge{70, 48, 12, 48, 576, static_cast<int>(kGlyphLargeSlot), 'L', ".tll"};
constexpr GlyphGeometry kMedium{160, 32, 8, 32, 256, static_cast<int>(kGlyphMediumSlot), 'M', ".tlm"};
constexpr GlyphGeometry kSmall{256, 24, 6, 24, 144, static_cast<int>(kGlyphSmallSlot), 'S', ".tls"};

void check_index(GlyphSize size, int index)
{
    if (index < 0 || index >= glyph_geometry(size).registrations)
        throw std::out_of_range("glyph registration index");
}

}  // namespace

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
    return code > '9' ? code - 55 : code - 48;
}

char glyph_digit_char(int value)
{
    return static_cast<char>(value <= 9 ? '0' + value : 'A' + (value - 10));
}

bool glyph_pixel(std::span<const char> glyph, GlyphSize size, int row, int column)
{
    const GlyphGeometry& g = glyph_geometry(size);
    const auto digit = static_cast<std::size_t>(row * g.digits_per_row + column / 4);
    return (glyph_digit_value(glyph[digit]) & (8 >> (column % 4))) != 0;
}

void set_glyph_pixel(std::span<char> glyph, GlyphSize size, int row, int column, bool lit)
{
    const GlyphGeometry& g = glyph_geometry(size);
    const auto digit = static_cast<std::size_t>(row * g.digits_per_row + column / 4);
    const int mask = 8 >> (column % 4);
    int value = glyph_digit_value(glyph[digit]) & 0xF;
    value = lit ? value | mask : value & ~mask;
    glyph[digit] = glyph_digit_char(value);
}

std::uint16_t glyph_device_code(GlyphSize size, int index)
{
    check_index(size, index);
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
    check_index(size, index);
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
    return glyph_slot_whole(image, size, index)
        .first(static_cast<std::size_t>(glyph_geometry(size).digits));
}

std::span<const char> glyph_slot(const ConfigImage& image, GlyphSize size, int index)
{
    return glyph_slot(const_cast<ConfigImage&>(image), size, index);
}

void load_work_glyph(ConfigImage& image, GlyphSize size, int index)
{
    const std::span<const char> slot = glyph_slot(image, size, index);
    std::copy(slot.begin(), slot.end(), image.glyph_work.begin());
}

void store_work_glyph(ConfigImage& image, GlyphSize size, int index)
{
    const std::span<char> slot = glyph_slot(image, size, index);
    std::copy_n(image.glyph_work.begin(), slot.size(), slot.begin());
}

}  // namespace tqz
