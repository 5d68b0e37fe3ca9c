// The three glyph sizes, the digit encoding of a glyph, the device character codes of the
// registrations, and the moves between the stores and the working glyph.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/model/config_image.h"

namespace tqz {

enum class GlyphSize { large, medium, small };

struct GlyphGeometry {
    int registrations;           // count of registration numbers
    int pixels;                  // width = height in pixels
    int digits_per_row;          // W
    int rows;                    // H
    int digits;                  // D = W * H
    int slot_width;              // characters of one store slot
    char letter;                 // size letter in commands and replies
    std::string_view extension;  // list file extension
};

const GlyphGeometry& glyph_geometry(GlyphSize size);
inline constexpr std::array<GlyphSize, 3> kGlyphSizes{GlyphSize::large, GlyphSize::medium, GlyphSize::small};

// Value of a glyph digit: (c - 55) above '9', else (c - 48); only the low four bits are pixels.
int glyph_digit_value(char digit);
// Upper-case digit of a value 0..15.
char glyph_digit_char(int value);

// Whether `size` has a registration with this 0-based index. The functions below that take
// an index refuse any other one: an empty span, nullopt or false, and nothing touched.
bool glyph_index_exists(GlyphSize size, int index);

// Pixel (row, column): bit (8 >> column % 4) of digit row * W + column / 4. A pixel outside
// the size's grid, or beyond the end of `glyph`, reads unlit and is not set (false).
bool glyph_pixel(std::span<const char> glyph, GlyphSize size, int row, int column);
bool set_glyph_pixel(std::span<char> glyph, GlyphSize size, int row, int column, bool lit);

// The 16-bit code with which the device is asked for a registration (index 0-based).
std::optional<std::uint16_t> glyph_device_code(GlyphSize size, int index);

// The D digits of store slot `index` (read-only and writable views).
std::span<const char> glyph_slot(const ConfigImage& image, GlyphSize size, int index);
std::span<char> glyph_slot(ConfigImage& image, GlyphSize size, int index);
// The whole slot, trailing positions included.
std::span<char> glyph_slot_whole(ConfigImage& image, GlyphSize size, int index);

// Whether the size's store holds glyphs that no list file has (edited, converted or read
// since that size's last New, Open, Save or Save As).
bool glyphs_unsaved(const ConfigImage& image, GlyphSize size);
void set_glyphs_unsaved(ConfigImage& image, GlyphSize size, bool unsaved);
// Whether any of the three sizes holds glyphs not saved to a list file.
bool any_glyphs_unsaved(const ConfigImage& image);

// Copies the D digits of slot `index` into glyph_work[0..D-1]; the rest is left alone.
bool load_work_glyph(ConfigImage& image, GlyphSize size, int index);
// Copies glyph_work[0..D-1] into slot `index`; no other position is touched.
bool store_work_glyph(ConfigImage& image, GlyphSize size, int index);

}  // namespace tqz
