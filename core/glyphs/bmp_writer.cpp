/*
 * Builds the complete file image in one string before touching the disk, so the size field and the
 * row offsets are known from the start. encode_bmp fills the headers through put16 and put32 at
 * fixed offsets and then places the pixels. write_bmp_file passes the result to
 * write_file_atomically and turns its optional failure text into a bool.
 */
#include "core/glyphs/bmp_writer.h"

#include <cstdint>
#include <optional>

#include "core/model/atomic_file.h"

namespace tqz {

namespace {

// Low byte first whatever the host's byte order; the caller keeps `at` + 1 inside the string.
void put16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

int bmp_row_size(int width)
{
    const int bytes = 3 * width;
    // Width 5 gives 15 bytes, 15 % 4 = 3, so one is added for 16; width 8 gives 24 and stays.
    return bytes % 4 == 0 ? bytes : bytes + (4 - bytes % 4);
}

std::string encode_bmp(const PixelBuffer& picture)
{
    const auto row_size = static_cast<std::size_t>(bmp_row_size(picture.width));
    const auto height = static_cast<std::size_t>(picture.height);
    const std::size_t file_size = row_size * height + kBmpHeaderBytes;
    // The zero fill also supplies each row's padding and the header fields not set below.
    std::string bytes(file_size, '\0');

    // File header.
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<std::uint32_t>(file_size));
    put32(bytes, 10, kBmpHeaderBytes);
    // Information header; compression, image size, resolutions and colour counts stay 0.
    put32(bytes, 14, 40);
    put32(bytes, 18, static_cast<std::uint32_t>(picture.width));
    put32(bytes, 22, static_cast<std::uint32_t>(picture.height));
    put16(bytes, 26, 1);
    put16(bytes, 28, 24);

    for (int y = 0; y < picture.height; ++y) {
        // Positive height: the bottom row is stored first.
        std::size_t at = kBmpHeaderBytes + static_cast<std::size_t>(picture.height - 1 - y) * row_size;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb pixel = picture.at(x, y);
            bytes[at++] = static_cast<char>(pixel.blue);
            bytes[at++] = static_cast<char>(pixel.green);
            bytes[at++] = static_cast<char>(pixel.red);
        }
    }
    return bytes;
}

bool write_bmp_file(const std::filesystem::path& path, const PixelBuffer& picture, std::string* error)
{
    const std::optional<std::string> failure = write_file_atomically(path, encode_bmp(picture));
    // `error` may be null, and it is left untouched on success.
    if (failure && error)
        *error = *failure;
    return !failure;
}

}  // namespace tqz
