// Deriving the glyphs of the other two sizes from one glyph. The conversion works on whole
// hexadecimal digits (groups of four pixels): it picks, repeats or replaces digits by fixed
// rules per source/target pair and then clears the outer pixels of every produced row. It is
// deliberately not a pixel scaler; the device's own characters were made the same way.
#pragma once

#include <span>

#include "core/glyphs/glyph_model.h"
#include "core/link/prompter.h"
#include "core/model/config_image.h"

namespace tqz {

// Clears the rightmost pixel (value bit 1) of a digit: "1"->"0", "3"->"2", ... "F"->"E".
// Even digits, and any character that is not an upper-case hexadecimal digit, come back as
// they are.
char clear_right_pixel(char digit);
// Clears the leftmost pixel (value bit 8) of a digit: "8"->"0", "9"->"1", ... "F"->"7".
// "0".."7", and any character that is not an upper-case hexadecimal digit, come back as they
// are.
char clear_left_pixel(char digit);

// Writes the conversion of `source` (the D digits of a glyph of `source_size`) into `target`
// (the D digits of a slot of `target_size`): every digit of rows 0..H-2 of the target. The
// target's last row is left as it was. Source characters that are not upper-case digits
// count with the pixels they show (the low four bits of their value). False, and nothing
// written, when the sizes are equal or a span is shorter than its size's D.
bool convert_glyph(std::span<const char> source, GlyphSize source_size, GlyphSize target_size,
                   std::span<char> target);

// The editor's "create the other sizes": asks ask_create_other_sizes, and on Yes converts
// glyph_work (of `editor_size`) into slot glyph_index of each other size that has that index
// (large editor: small, then medium; medium: small, then large; small: large, then medium).
// glyph_work, the editor's own store and every trailing slot position stay as they are; each
// size written counts as unsaved.
void create_other_sizes(ConfigImage& image, GlyphSize editor_size, Prompter& prompter);

// A whole store of `target_size` derived from the store of `source_size`, registration by
// registration: every registration of the target starts as all "0" and gets the conversion of
// the source registration with the same index, where the source has one.
void convert_glyph_store(const ConfigImage& source, GlyphSize source_size, ConfigImage& target,
                         GlyphSize target_size);

}  // namespace tqz
