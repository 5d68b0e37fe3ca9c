/*
 * Checks the BMP encoder by taking its bytes apart with small readers that share just
 * bmp_row_size() with the code under test, and that function is itself compared with literal
 * sizes. The table cases test headers, row order and filler on plain pixel buffers. The last two
 * tests go through a drawn glyph and a file on disk, and through a write that must fail.
 */
#include "core/glyphs/bmp_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tqz {
namespace {

// Little-endian: the loop starts at the highest byte, so 36 00 00 00 gives 54. The cast to an
// unsigned byte stops a char above 7F from spreading its sign into the upper bits.
std::uint32_t u32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t u16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1])
                                                                             << 8);
}

// The pixel at (x, y) of the picture, read back from the bytes of the file.
Rgb pixel_in_file(const std::string& b, int width, int height, int x, int y)
{
    const std::size_t row = static_cast<std::size_t>(height - 1 - y);  // bottom row first
    // 54 is the length of both headers. In a 5 x 2 picture, pixel (4, 0) lies in stored row 1, so
    // it starts at 54 + 16 + 12 = 82.
    const std::size_t at = 54 + row * static_cast<std::size_t>(bmp_row_size(width)) +
                           3 * static_cast<std::size_t>(x);
    return {static_cast<std::uint8_t>(b[at + 2]), static_cast<std::uint8_t>(b[at + 1]),
            static_cast<std::uint8_t>(b[at])};
}

// row_size is three bytes per pixel rounded up to a multiple of four: 94 pixels take 282 bytes,
// stored as 284.
struct BmpCase {
    int width;
    int height;
    int row_size;
};

class BmpLayout : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpLayout, HeadersFollowTheTable)
{
    const BmpCase& c = GetParam();
    EXPECT_EQ(bmp_row_size(c.width), c.row_size);
    const std::string b = encode_bmp(PixelBuffer(c.width, c.height, kWhite));
    const std::uint32_t file_size = static_cast<std::uint32_t>(c.row_size * c.height + 54);
    ASSERT_EQ(b.size(), file_size);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(b, 2), file_size);
    EXPECT_EQ(u16(b, 6), 0);
    EXPECT_EQ(u16(b, 8), 0);
    // The pixels start after the 14-byte file header and the 40-byte info header. A positive
    // height at 22 marks the rows as bottom-up.
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(u32(b, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), 24);
    for (std::size_t at = 30; at < 54; at += 4)
        EXPECT_EQ(u32(b, at), 0u) << "offset " << at;
}

TEST_P(BmpLayout, RowsAreBottomUpBgrWithZeroFiller)
{
    const BmpCase& c = GetParam();
    PixelBuffer picture(c.width, c.height, kWhite);
    // Three corners get colours of distinct, non-zero bytes, so a swapped channel, row or column
    // shows up.
    picture.set(0, 0, {1, 2, 3});
    picture.set(c.width - 1, 0, {4, 5, 6});
    picture.set(0, c.height - 1, {7, 8, 9});
    const std::string b = encode_bmp(picture);

    EXPECT_EQ(pixel_in_file(b, c.width, c.height, 0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(pixel_in_file(b, c.width, c.height, c.width - 1, 0), (Rgb{4, 5, 6}));
    EXPECT_EQ(pixel_in_file(b, c.width, c.height, 0, c.height - 1), (Rgb{7, 8, 9}));
    // The top picture row is the last stored row; its first pixel is blue, green, red.
    const std::size_t last_row = 54 + static_cast<std::size_t>((c.height - 1) * c.row_size);
    EXPECT_EQ(b[last_row], 3);
    EXPECT_EQ(b[last_row + 1], 2);
    EXPECT_EQ(b[last_row + 2], 1);
    // Every byte of every row past the pixels is zero; the pixels themselves are not.
    for (int row = 0; row < c.height; ++row) {
        const std::size_t start = 54 + static_cast<std::size_t>(row * c.row_size);
        for (int i = 3 * c.width; i < c.row_size; ++i)
            ASSERT_EQ(b[start + static_cast<std::size_t>(i)], '\0') << "row " << row;
        // The byte just before the filler is the red of the row's last pixel, so filler that
        // starts early is caught.
        ASSERT_NE(b[start + static_cast<std::size_t>(3 * c.width) - 1], '\0') << "row " << row;
    }
}

// The widths cover rows with 0, 1, 2 and 3 filler bytes.
INSTANTIATE_TEST_SUITE_P(Table, BmpLayout,
                         ::testing::Values(BmpCase{96, 96, 288}, BmpCase{94, 94, 284}, BmpCase{94, 30, 284},
                                           BmpCase{5, 2, 16}, BmpCase{2, 3, 8}, BmpCase{3, 2, 12},
                                           BmpCase{64, 64, 192}, BmpCase{48, 48, 144}),
                         [](const ::testing::TestParamInfo<BmpCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(BmpFile, GlyphPictureWrittenToAFileReadsBackBottomUp)
{
    // 48 rows of 12 digits, four pixels a digit. Each set pixel becomes a 2 x 2 white block on
    // black, so '8' fills (0, 0) to (1, 1) and leaves (2, 0) black.
    std::vector<char> glyph(576, '0');
    glyph[0] = '8';    // top-left pixel
    glyph[575] = '1';  // bottom-right pixel
    const PixelBuffer picture = draw_glyph_picture(glyph, GlyphSize::large);

    test::TempDir dir;
    const std::filesystem::path file = dir.file("gl01.bmp");
    ASSERT_TRUE(write_bmp_file(file, picture));
    const std::string b = test::read_bytes(file);
    ASSERT_EQ(b.size(), 288u * 96u + 54u);
    EXPECT_EQ(pixel_in_file(b, 96, 96, 0, 0), kWhite);
    EXPECT_EQ(pixel_in_file(b, 96, 96, 1, 1), kWhite);
    EXPECT_EQ(pixel_in_file(b, 96, 96, 2, 0), kBlack);
    EXPECT_EQ(pixel_in_file(b, 96, 96, 0, 2), kBlack);
    EXPECT_EQ(pixel_in_file(b, 96, 96, 95, 95), kWhite);
    EXPECT_EQ(pixel_in_file(b, 96, 96, 93, 95), kBlack);
    // The first stored bytes are the bottom-left corner: black.
    EXPECT_EQ(b.substr(54, 3), std::string(3, '\0'));
    // Then the last three bytes of the first stored row are the bottom-right corner: white.
    EXPECT_EQ(b.substr(54 + 285, 3), "\xFF\xFF\xFF");
}

TEST(BmpFile, UnwritableTargetIsReported)
{
    test::TempDir dir;
    std::string error;
    // The folder "missing" is not created, so the file cannot be opened.
    EXPECT_FALSE(write_bmp_file(dir.file("missing") / "x.bmp", PixelBuffer(4, 4), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tqz
