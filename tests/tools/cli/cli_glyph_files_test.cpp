// The two glyph commands that work on files alone: converting a list file to another size and
// writing one registration as a bitmap.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>

#include "cli_harness.h"
#include "core/glyphs/glyph_list_file.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

// A list file of `size` whose every digit is `digit`.
void save_uniform_list(GlyphSize size, char digit, const fs::path& file)
{
    auto image = std::make_unique<ConfigImage>(default_image());
    // Fills the slots in place, since glyph_slot gives access to the digits inside the image.
    for (int index = 0; index < glyph_geometry(size).registrations; ++index) {
        const auto slot = glyph_slot(*image, size, index);
        std::fill(slot.begin(), slot.end(), digit);
    }
    ASSERT_TRUE(write_glyph_list_file(*image, size, file));
}

// Starts from the default image and reads the list into it. A failed read is reported but the
// image is still returned, so callers may use the pointer without a check.
std::unique_ptr<ConfigImage> load_list(GlyphSize size, const fs::path& file)
{
    auto image = std::make_unique<ConfigImage>(default_image());
    EXPECT_TRUE(read_glyph_list_file(*image, size, file));
    return image;
}

// The digits of row `r` of a glyph, with `index` and `r` both counted from 0. Rows lie one after
// the other in the slot: at 12 digits a row in the large size, row 46 starts at digit 552.
std::string row(const ConfigImage& image, GlyphSize size, int index, int r)
{
    const GlyphGeometry& g = glyph_geometry(size);
    const auto slot = glyph_slot(image, size, index);
    return std::string(slot.data() + r * g.digits_per_row, static_cast<std::size_t>(g.digits_per_row));
}

// Reads four bytes, lowest first: 60 00 00 00 in hexadecimal gives 96. The caller makes sure that
// at + 4 does not pass the end.
std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // The step through unsigned char matters for bytes from 0x80 up, which a signed char would
    // extend with ones into the higher bytes.
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

TEST(CliGlyphsConvert, DerivesEveryRegistrationOfTheTargetSize)
{
    const TempDir dir;
    save_uniform_list(GlyphSize::small, '1', dir.file("ones.tls"));
    ASSERT_EQ(run_cli({"glyphs", "convert", q(dir.file("ones.tls")), q(dir.file("big.tll"))}).exit_code, 0);
    const auto large = load_list(GlyphSize::large, dir.file("big.tll"));
    // The first and the last of the 70 large registrations.
    for (const int index : {0, 69}) {
        // A digit is four pixels, the highest bit on the left. The source lights one column in
        // four (0001); the target lights two neighbouring columns in each eight (0001 1000).
        EXPECT_EQ(row(*large, GlyphSize::large, index, 0), "181818181818");
        EXPECT_EQ(row(*large, GlyphSize::large, index, 46), "181818181818");
        EXPECT_EQ(row(*large, GlyphSize::large, index, 47), "000000000000");  // last row stays empty
    }
    // 70 registrations of 48 rows with 12 digits are 40320 digits, at three bytes each in the
    // file.
    EXPECT_EQ(fs::file_size(dir.file("big.tll")), 120960u);

    save_uniform_list(GlyphSize::medium, 'A', dir.file("a.tlm"));
    ASSERT_EQ(run_cli({"glyphs", "convert", q(dir.file("a.tlm")), q(dir.file("small.tls"))}).exit_code, 0);
    const auto small = load_list(GlyphSize::small, dir.file("small.tls"));
    // Index 159 is the last one with a medium source, which marks the border to the empty slot
    // checked next.
    EXPECT_EQ(row(*small, GlyphSize::small, 159, 0), "2AAAAA");
    EXPECT_EQ(row(*small, GlyphSize::small, 160, 0), "000000");  // medium has no 161st
}

TEST(CliGlyphsBmp, WritesTheListPictureOfOneRegistration)
{
    struct Case {
        GlyphSize size;
        const char* file;
        int width;
        std::size_t bytes;
    };
    const TempDir dir;
    // The picture is twice the glyph size in each direction. With three bytes a pixel the rows
    // take 288, 192 and 144 bytes, all multiples of 4, so the bitmap needs no padding and the size
    // is rows times row length plus 54 bytes of header.
    for (const Case& c : {Case{GlyphSize::large, "g.tll", 96, 288u * 96 + 54},
                          Case{GlyphSize::medium, "g.tlm", 64, 192u * 64 + 54},
                          Case{GlyphSize::small, "g.tls", 48, 144u * 48 + 54}}) {
        auto image = std::make_unique<ConfigImage>(default_image());
        // Slots count from 0 and the command line from 1, so slot 1 is the "2" passed below. The
        // digit 8 is 1000 in binary: only the leftmost of its four pixels is lit.
        glyph_slot(*image, c.size, 1)[0] = '8';  // registration 2: only its top-left pixel lit
        ASSERT_TRUE(write_glyph_list_file(*image, c.size, dir.file(c.file)));
        const fs::path out = dir.file(std::string(c.file) + ".bmp");
        ASSERT_EQ(run_cli({"glyphs", "bmp", q(dir.file(c.file)), "2", q(out)}).exit_code, 0) << c.file;
        const std::string bmp = read_bytes(out);
        ASSERT_EQ(bmp.size(), c.bytes) << c.file;
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(le32(bmp, 18), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(le32(bmp, 22), static_cast<std::uint32_t>(c.width));
        // The top row is stored last; its first two pixels are the lit 2 x 2 block.
        const std::size_t top_row = 54 + static_cast<std::size_t>(c.width - 1) *
                                             static_cast<std::size_t>(c.width) * 3;
        EXPECT_EQ(bmp.substr(top_row, 6), std::string(6, '\xFF')) << c.file;
        EXPECT_EQ(bmp.substr(top_row + 6, 3), std::string(3, '\0')) << c.file;
        // The first stored row is the bottom one and must be dark here; a picture written from the
        // top down would have its lit pixels at this place.
        EXPECT_EQ(bmp.substr(54, 3), std::string(3, '\0')) << c.file;
    }
}

TEST(CliGlyphFiles, BadArgumentsAndFilesExitTwoAndWriteNothing)
{
    const TempDir dir;
    // A valid list, so that the cases using it fail for their own reason and not because of the
    // input.
    save_uniform_list(GlyphSize::large, 'F', dir.file("f.tll"));
    write_bytes(dir.file("short.tll"), "F\r\nF\r\n");
    write_bytes(dir.file("junk.tls"), std::string(256 * 144, 'Z'));
    // Opening a pipe for reading waits for a writer. A tool that did so would be killed at the
    // timeout and give -1 instead of the expected 2.
    ASSERT_EQ(::mkfifo(dir.file("pipe.tll").c_str(), 0600), 0);  // no writer: must not block
    const std::vector<QStringList> cases = {
        {"glyphs", "convert", q(dir.file("f.tll")), q(dir.file("out.bmp"))},      // no list size
        {"glyphs", "convert", q(dir.file("f.tll")), q(dir.file("out.tll"))},      // same size
        {"glyphs", "convert", q(dir.file("none.tlm")), q(dir.file("out.tll"))},   // missing
        {"glyphs", "convert", q(dir.file("short.tll")), q(dir.file("out.tls"))},  // short
        {"glyphs", "convert", q(dir.file("junk.tls")), q(dir.file("out.tll"))},   // not digits
        {"glyphs", "bmp", q(dir.file("f.tll")), "71", q(dir.file("out.bmp"))},    // no such number
        {"glyphs", "bmp", q(dir.file("f.tll")), "0", q(dir.file("out.bmp"))},
        {"glyphs", "bmp", q(dir.file("f.tll")), "x", q(dir.file("out.bmp"))},
        {"glyphs", "bmp", q(dir.file("f.tll")), "1"},
        {"--dry-run", "glyphs", "bmp", q(dir.file("f.tll")), "1", q(dir.file("out.bmp"))},
        {"glyphs", "convert", q(dir.file("f.tll")), q(dir.path())},              // a folder
        {"glyphs", "convert", q(dir.file("pipe.tll")), q(dir.file("out.tls"))},  // a named pipe
        {"glyphs", "bmp", q(dir.file("pipe.tll")), "1", q(dir.file("out.bmp"))},
    };
    // The joined arguments name the failing case, as all of them share the same checks.
    for (const QStringList& arguments : cases) {
        const CliResult result = run_cli(arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.empty()) << arguments.join(' ').toStdString();
    }
    // Looked at after the loop, so an output left behind by any of the cases that name these files
    // shows up.
    EXPECT_FALSE(fs::exists(dir.file("out.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("out.tls")));
}

}  // namespace
}  // namespace tqz::test
