/*
 * Checks that page titles survive export to CSV and import into a fresh image, and that a
 * malformed CSV is refused with the expected first message. Both tests build their images with
 * defaults() and look at page_title alone. A refused import must leave the title set beforehand as
 * it was.
 */
#include "core/model/titles_csv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/link/link_state.h"

namespace tqz {
namespace {

std::unique_ptr<ConfigImage> defaults()
{
    auto image = std::make_unique<ConfigImage>();
    LinkState link;
    reset_config_image(*image, link);
    return image;
}

// The titles cover a glyph pair, which is not ordinary text, and two codes of one character that
// must stay distinct. Comparing the whole page_title array also covers the lines left at their
// defaults.
TEST(TitlesCsv, ExportImportsBackIntoTheSameTitles)
{
    const auto image = defaults();
    image->page_title[0] = std::string("\x10\x20\x82\x60", 4);
    image->page_title[7] = "\xFA\x5C\xED\x40";
    const std::string text = titles_csv(*image);
    const auto back = defaults();
    const TextImportResult result = import_titles_csv(text, *back);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.missing, 0);
    EXPECT_EQ(back->page_title, image->page_title);
}

struct BadCsv {
    const char* name;
    const char* text;
    // Later errors in the same text are not compared.
    std::string error;  // the first, as import_error_line gives it for "t.csv"
};

TEST(TitlesCsv, ImportRefusesBadFilesWhole)
{
    // An error carries the line on which its row starts. The quoted "1\r\n" spans two lines but is
    // reported at 2, and so is the quote that is never closed. A repeated title line is reported
    // at its second row, here 3.
    const std::vector<BadCsv> cases{
        {"no header", "1,001,Ａ\r\n", "t.csv:1: the first line must be the header \"line,label,title\""},
        {"quote not closed", "line,label,title\r\n1,001,\"Ａ\r\n\r\n",
         "t.csv:2: a quoted field is not closed"},
        {"text after a quote", "line,label,title\r\n1,001,\"Ａ\"x\r\n",
         "t.csv:2: text after the closing quote of a field"},
        {"two fields", "line,label,title\r\n1,001\r\n",
         "t.csv:2: a row has the three fields line, label and title, not 2"},
        {"line 257", "line,label,title\r\n257,257,\r\n", "t.csv:2: \"257\" is no title line 1..256"},
        {"line twice", "line,label,title\r\n1,001,Ａ\r\n1,001,Ｂ\r\n",
         "t.csv:3: タイトルの設定 1: the line comes twice"},
        {"line count after a quoted line break", "line,label,title\r\n\"1\r\n\",001,Ａ\r\n2,002,AB\r\n",
         "t.csv:2: \"1\r\n\" is no title line 1..256"},
        {"title the send refuses", "line,label,title\r\n2,002,A\r\n",
         "t.csv:2: タイトルの設定 2: ＪＩＳ第１水準,第２水準以外の字が選択されてます (at most 28 full-width "
         "characters "
         "of JIS levels 1 and 2; the send refuses it)"},
    };
    for (const BadCsv& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = defaults();
        image->page_title[0] = "\x82\x60";
        const TextImportResult result = import_titles_csv(c.text, *image);
        EXPECT_FALSE(result.ok);
        // Stops the test before errors[0] is read from an empty list.
        ASSERT_FALSE(result.errors.empty());
        EXPECT_EQ(import_error_line("t.csv", result.errors[0]), c.error);
        EXPECT_EQ(image->page_title[0], "\x82\x60");
    }
}

}  // namespace
}  // namespace tqz
