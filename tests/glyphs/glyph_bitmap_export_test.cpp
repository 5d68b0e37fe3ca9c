/*
 * Checks the export of a glyph picture from the dialog texts to the stored file: title and
 * proposed name, the completed path, then the write itself. Failures are read from the boxes the
 * recording prompter collects, and a successful write must give the bytes of encode_bmp().
 */
#include "core/glyphs/glyph_bitmap_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/glyphs/bmp_writer.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

struct NameCase {
    GlyphSize size;
    int index;
    std::string title;
    std::string name;
};

TEST(BitmapExport, TitleAndProposedNameCarryTheRegistrationNumber)
{
    // The number is the zero-based index plus one, with two digits for large and three for medium
    // and small: medium 19 gives 020.
    for (const NameCase& c :
         {NameCase{GlyphSize::large, 0, "大文字外字登録番号01をbmpファイルで保存", "gl01.bmp"},
          NameCase{GlyphSize::large, 69, "大文字外字登録番号70をbmpファイルで保存", "gl70.bmp"},
          NameCase{GlyphSize::medium, 19, "中文字外字登録番号020をbmpファイルで保存", "gm020.bmp"},
          NameCase{GlyphSize::small, 255, "小文字外字登録番号256をbmpファイルで保存", "gs256.bmp"}}) {
        EXPECT_EQ(bitmap_export_title(c.size, c.index), c.title);
        EXPECT_EQ(bitmap_export_name(c.size, c.index), c.name);
    }
}

TEST(BitmapExport, BmpIsAppendedUnlessTheNameHoldsIt)
{
    EXPECT_EQ(bitmap_export_path("/tmp/cell"), "/tmp/cell.bmp");
    EXPECT_EQ(bitmap_export_path("/tmp/cell.bmp"), "/tmp/cell.bmp");
    // ".bmp" counts anywhere in the name but in exact case, so this name stays and "CELL.BMP" gets
    // a second ending.
    EXPECT_EQ(bitmap_export_path("/tmp/cell.bmp.old"), "/tmp/cell.bmp.old");
    EXPECT_EQ(bitmap_export_path("/tmp/CELL.BMP"), "/tmp/CELL.BMP.bmp");
}

// A write that fails says so, with the reason, and leaves what was there.
TEST(BitmapExport, AFailedWriteShowsCantFileOpenWithTheReason)
{
    test::TempDir dir;
    test::RecordingPrompter prompter;
    const PixelBuffer picture(48, 48, kWhite);
    // A folder already at the target path makes the first write fail; the second fails for want of
    // its parent folder.
    const std::filesystem::path taken = dir.file("taken.bmp");
    std::filesystem::create_directory(taken);
    EXPECT_FALSE(write_glyph_bitmap(picture, taken.string(), prompter));
    EXPECT_FALSE(write_glyph_bitmap(picture, (dir.file("no") / "such.bmp").string(), prompter));
    ASSERT_EQ(prompter.boxes.size(), 2u);
    for (const test::RecordedBox& box : prompter.boxes) {
        EXPECT_EQ(box.icon, BoxIcon::error);
        EXPECT_TRUE(box.text.starts_with("Can't file open\n")) << box.text;
        EXPECT_GT(box.text.size(), std::string("Can't file open\n").size());
    }
    EXPECT_TRUE(std::filesystem::is_directory(taken));

    // Drops the two error boxes, so that the empty check counts the next write alone.
    prompter.clear();
    ASSERT_TRUE(write_glyph_bitmap(picture, dir.file("cell.bmp").string(), prompter));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(test::read_bytes(dir.file("cell.bmp")), encode_bmp(picture));
}

}  // namespace
}  // namespace tqz
