// Uncompressed 24-bit Windows bitmaps of a pixel buffer, as the glyph list writes a cell's
// picture: a 14-byte file header, a 40-byte information header, then the rows bottom row
// first, each row's pixels as blue, green, red, filled up with zero bytes to a multiple of 4.
#pragma once

#include <filesystem>
#include <string>

#include "core/glyphs/glyph_picture.h"

namespace tqz {

inline constexpr int kBmpHeaderBytes = 54;

// Bytes of one stored row: 3 x width raised to the next multiple of 4.
int bmp_row_size(int width);

// The whole file: row size x height + 54 bytes.
std::string encode_bmp(const PixelBuffer& picture);

// Writes encode_bmp(picture) to `path`, replacing an existing file only once the new one is
// complete. False, with `error` set when given, when the file cannot be written; an existing
// file is then left as it was.
bool write_bmp_file(const std::filesystem::path& path, const PixelBuffer& picture,
                    std::string* error = nullptr);

}  // namespace tqz
