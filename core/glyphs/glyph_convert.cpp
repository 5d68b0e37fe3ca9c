/*
 * Rescales glyphs stored as rows of hex digits, four pixels to a digit, by picking whole source
 * digits for each target digit, not by resampling pixels. convert_glyph checks the sizes, reads
 * the source through DigitGrid, lets converted_digit choose a digit and then clears pixels at the
 * outer edges. create_other_sizes applies it to the glyph in the work area, convert_glyph_store to
 * all registrations of a size.
 */
#include "core/glyphs/glyph_convert.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tqz {

namespace {

bool is_upper_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The digit a character stands for in pixels: upper-case digits as they are, anything else
// (a lower-case letter from a hand-edited list file, say) by the low four bits of its value.
char canonical_digit(char c)
{
    // Later steps compare with '0' and 'F' and switch on the digit, so they must see only the
    // sixteen upper-case forms.
    return is_upper_hex_digit(c) ? c : glyph_digit_char(glyph_digit_value(c) & 0xF);
}

// Reads a source glyph as a grid of digits, W digits per row.
class DigitGrid {
public:
    DigitGrid(std::span<const char> digits, GlyphSize size)
        : digits_(digits), width_(glyph_geometry(size).digits_per_row)
    {
    }
    char at(int row, int column) const
    {
        // The index is not checked here; convert_glyph has verified the source length before it
        // builds a grid.
        return canonical_digit(digits_[static_cast<std::size_t>(row * width_ + column)]);
    }

private:
    std::span<const char> digits_;
    int width_;
};

// Small to large: each small digit becomes two large digits, 8 pixels wide.
const char* small_to_large_pair(char digit)
{
    switch (digit) {
    case '0':
        return "00";
    case '1':
    case '8':
        return "18";
    case '2':
    case '3':
        return "3C";
    case '4':
    case '5':
    case '6':
    case '7':
        return "7E";
    case '9':
        return "19";
    case 'A':
        return "1A";
    case 'B':
        return "1B";
    case 'C':
        return "1C";
    case 'D':
        return "1D";
    default:  // 'E', 'F'
        return "FF";
    }
}

// The digit that goes to target (row, column) before the edge rule.
char converted_digit(const DigitGrid& s, GlyphSize from, GlyphSize to, int r, int k)
{
    using enum GlyphSize;
    // Keeps every second row and column: target (1, 2) takes source (2, 4).
    if (from == large && to == small)
        return s.at(2 * r, 2 * k);
    if (from == large && to == medium) {
        // Three source columns feed two target columns. k = 1 reads column 2 and falls back to
        // column 1 when that is '0', so a stroke in either survives; for even k both formulas give
        // the same column.
        const char digit = s.at(3 * r / 2, (3 * k + 1) / 2);
        return digit == '0' ? s.at(3 * r / 2, 3 * k / 2) : digit;
    }
    // One row and one column in four are dropped: k = 0 to 3 read columns 0, 1, 3 and 4.
    if (from == medium && to == small)
        return s.at(4 * r / 3, (4 * k + 1) / 3);
    if (from == medium && to == large) {
        const char digit = s.at(2 * r / 3, 2 * k / 3);
        // 2 * k / 3 maps k = 0, 1, 2 to columns 0, 0, 1, so k = 1 would repeat its left neighbour.
        // These second copies are blanked unless the digit is 'F', which keeps solid strokes
        // unbroken.
        const bool blanked_column = k == 1 || k == 4 || k == 7 || k == 10;
        return blanked_column && digit != 'F' ? '0' : digit;
    }
    if (from == small && to == medium) {
        const char digit = s.at(3 * r / 4, (3 * k + 1) / 4);
        // Here k = 2 repeats column 1 and k = 6 repeats column 4, and the same blanking applies.
        const bool blanked_column = k == 2 || k == 6;
        return blanked_column && digit != 'F' ? '0' : digit;
    }
    // small to large
    return small_to_large_pair(s.at(r / 2, k / 2))[k % 2];
}

}  // namespace

// Clears bit 0, the rightmost pixel: 'F' becomes 'E', '7' becomes '6'. Characters other than
// upper-case hex digits pass through.
char clear_right_pixel(char digit)
{
    if (!is_upper_hex_digit(digit))
        return digit;
    return glyph_digit_char(glyph_digit_value(digit) & ~1);
}

// Clears bit 3, the leftmost pixel: 'F' becomes '7', '9' becomes '1'.
char clear_left_pixel(char digit)
{
    if (!is_upper_hex_digit(digit))
        return digit;
    return glyph_digit_char(glyph_digit_value(digit) & ~8);
}

bool convert_glyph(std::span<const char> source, GlyphSize source_size, GlyphSize target_size,
                   std::span<char> target)
{
    const GlyphGeometry& gs = glyph_geometry(source_size);
    const GlyphGeometry& gt = glyph_geometry(target_size);
    // Refused before anything is written, so `target` is unchanged when the result is false.
    if (source_size == target_size || source.size() < static_cast<std::size_t>(gs.digits) ||
        target.size() < static_cast<std::size_t>(gt.digits))
        return false;

    const DigitGrid grid(source, source_size);
    // Large to small is the one conversion that keeps the leftmost pixel; the rightmost is cleared
    // in all of them.
    const bool first_digit_rule = !(source_size == GlyphSize::large && target_size == GlyphSize::small);
    const int last_column = gt.digits_per_row - 1;
    // Stops one row early: the target's last row keeps what it held before the call.
    for (int r = 0; r <= gt.rows - 2; ++r) {
        for (int k = 0; k <= last_column; ++k) {
            char digit = converted_digit(grid, source_size, target_size, r, k);
            if (k == last_column)
                digit = clear_right_pixel(digit);
            if (k == 0 && first_digit_rule)
                digit = clear_left_pixel(digit);
            target[static_cast<std::size_t>(r * gt.digits_per_row + k)] = digit;
        }
    }
    return true;
}

void create_other_sizes(ConfigImage& image, GlyphSize editor_size, Prompter& prompter)
{
    if (!ask_create_other_sizes(prompter))
        return;

    using enum GlyphSize;
    std::array<GlyphSize, 2> targets{small, medium};
    if (editor_size == medium)
        targets = {small, large};
    else if (editor_size == small)
        targets = {large, medium};

    const int index = image.glyph_index;
    const auto source = std::span<const char>(image.glyph_work)
                            .first(static_cast<std::size_t>(glyph_geometry(editor_size).digits));
    for (const GlyphSize target : targets) {
        // The index is tested first, so a slot is requested only for a registration the target
        // size has. Only a size that was really converted is marked unsaved.
        if (glyph_index_exists(target, index) &&
            convert_glyph(source, editor_size, target, glyph_slot(image, target, index)))
            set_glyphs_unsaved(image, target, true);
    }
}

void convert_glyph_store(const ConfigImage& source, GlyphSize source_size, ConfigImage& target,
                         GlyphSize target_size)
{
    const int count = glyph_geometry(target_size).registrations;
    for (int index = 0; index < count; ++index) {
        const std::span<char> slot = glyph_slot_whole(target, target_size, index);
        // Registrations without a source counterpart, and the last row that convert_glyph skips,
        // thus end up blank. The two sizes must differ, or every slot stays '0'.
        std::fill(slot.begin(), slot.end(), '0');
        if (glyph_index_exists(source_size, index))
            convert_glyph(glyph_slot(source, source_size, index), source_size, target_size,
                          glyph_slot(target, target_size, index));
    }
}

}  // namespace tqz
