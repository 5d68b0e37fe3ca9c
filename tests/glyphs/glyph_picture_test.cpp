/*
 * Checks how glyph digits become pictures and how mouse positions lead back to pixels and list
 * cells. The drawing tests light known pixels and count colours over the whole picture, so a stray
 * pixel fails as surely as a missing one. The editing tests click through edit_pixel(), which
 * changes the working glyph and stores it in the registration that glyph_index selects; that index
 * must be set before the click. The rest covers clearing the working glyph, paging through the
 * list and clipping a copy.
 */
#include "core/glyphs/glyph_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/recording_prompter.h"

namespace tqz {
namespace {

using enum GlyphSize;

const char* size_name(GlyphSize size)
{
    return size == large ? "large" : size == medium ? "medium" : "small";
}

// Looks at the whole buffer. Together with a check of a few positions, an exact count shows that
// nothing else was painted in that colour.
int count(const PixelBuffer& picture, Rgb colour)
{
    int n = 0;
    for (const Rgb& p : picture.pixels)
        n += p == colour ? 1 : 0;
    return n;
}

std::vector<char> empty_glyph(GlyphSize size)
{
    return std::vector<char>(static_cast<std::size_t>(glyph_geometry(size).digits), '0');
}

// One digit set in an empty glyph lights exactly one pixel at a corner of the grid.
struct CornerCase {
    GlyphSize size;
    const char* name;
    int digit;
    // A digit holds four pixels, the highest bit on the left: '8' lights the leftmost and '1' the
    // rightmost.
    char value;
    int row;
    int column;
};
// Failing cases are printed by their name.
void PrintTo(const CornerCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<CornerCase> corner_cases()
{
    std::vector<CornerCase> cases;
    for (const GlyphSize size : kGlyphSizes) {
        // For the large size, with 12 digits a row and 48 rows, the corners are digits 0, 11, 47 *
        // 12 = 564 and 575. Swapped rows and columns or a reversed bit order would light another
        // corner.
        const GlyphGeometry& g = glyph_geometry(size);
        cases.push_back({size, "top_left", 0, '8', 0, 0});
        cases.push_back({size, "top_right", g.digits_per_row - 1, '1', 0, g.pixels - 1});
        cases.push_back({size, "bottom_left", (g.rows - 1) * g.digits_per_row, '8', g.rows - 1, 0});
        cases.push_back({size, "bottom_right", g.digits - 1, '1', g.rows - 1, g.pixels - 1});
    }
    return cases;
}

class PictureCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(PictureCorner, ListPictureHasOneWhiteBlockOfTwoByTwo)
{
    const CornerCase& c = GetParam();
    std::vector<char> glyph = empty_glyph(c.size);
    glyph[static_cast<std::size_t>(c.digit)] = c.value;
    const PixelBuffer picture = draw_glyph_picture(glyph, c.size);
    // The list picture draws every glyph pixel as a 2 x 2 block, so the large size gives 96 x 96.
    const int side = 2 * glyph_geometry(c.size).pixels;
    ASSERT_EQ(picture.width, side);
    ASSERT_EQ(picture.height, side);
    EXPECT_EQ(count(picture, kWhite), 4);
    EXPECT_EQ(count(picture, kBlack), side * side - 4);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            EXPECT_EQ(picture.at(2 * c.column + dx, 2 * c.row + dy), kWhite);
}

TEST_P(PictureCorner, EditorPictureHasOneWhiteCell)
{
    const CornerCase& c = GetParam();
    std::vector<char> glyph = empty_glyph(c.size);
    glyph[static_cast<std::size_t>(c.digit)] = c.value;
    const PixelBuffer picture = draw_editor_glyph(glyph, c.size);
    const EditorGeometry& e = editor_geometry(c.size);
    // The editor picture has the same size for all glyphs; the cells adapt instead: 10 x 8 large,
    // 15 x 12 medium, 20 x 16 small.
    ASSERT_EQ(picture.width, 480);
    ASSERT_EQ(picture.height, 384);
    EXPECT_EQ(count(picture, kWhite), e.cell_width * e.cell_height);
    EXPECT_EQ(picture.at(c.column * e.cell_width, c.row * e.cell_height), kWhite);
    // With the count equal to one cell's area, its two opposite corners are enough to fix where
    // the white cell lies.
    EXPECT_EQ(picture.at((c.column + 1) * e.cell_width - 1, (c.row + 1) * e.cell_height - 1), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Corners, PictureCorner, ::testing::ValuesIn(corner_cases()),
                         [](const ::testing::TestParamInfo<CornerCase>& info) {
                             return std::string(size_name(info.param.size)) + "_" + info.param.name;
                         });

TEST(EditorPicture, BackgroundCellsAreBlueWithABlackOutline)
{
    std::vector<char> glyph = empty_glyph(large);
    glyph[0] = '8';  // cell (0, 0) lit, its right neighbour (0, 1) not
    const PixelBuffer picture = draw_editor_glyph(glyph, large);
    // Cell (row 1, column 1) of the large grid covers x 10..19, y 8..15.
    EXPECT_EQ(picture.at(10, 8), kBlack);
    EXPECT_EQ(picture.at(19, 8), kBlack);
    EXPECT_EQ(picture.at(10, 15), kBlack);
    EXPECT_EQ(picture.at(19, 15), kBlack);
    EXPECT_EQ(picture.at(11, 9), kBlue);
    EXPECT_EQ(picture.at(18, 14), kBlue);
    // The lit cell is white up to its edge; the neighbour's outline starts right after.
    EXPECT_EQ(picture.at(9, 3), kWhite);
    EXPECT_EQ(picture.at(10, 3), kBlack);
    EXPECT_EQ(picture.at(11, 3), kBlue);
    // Cells 10 x 8 with a 1-pixel outline: 8 x 6 blue inside each of the 2303 dark cells.
    EXPECT_EQ(count(picture, kBlue), 2303 * 8 * 6);
}

TEST(EditorPicture, CoversTheSameAreaInEverySize)
{
    for (const GlyphSize size : kGlyphSizes) {
        // 'F' lights all four pixels of a digit, so every cell is white. A gap between cells or a
        // strip left over at the edge would lower the count.
        std::vector<char> glyph(static_cast<std::size_t>(glyph_geometry(size).digits), 'F');
        const PixelBuffer picture = draw_editor_glyph(glyph, size);
        EXPECT_EQ(count(picture, kWhite), 480 * 384) << size_name(size);
    }
}

// Client coordinates against the cell they edit; the outermost ring is not editable.
struct ClickCase {
    GlyphSize size;
    int x;
    int y;
    // Empty when the click must be ignored.
    std::optional<std::pair<int, int>> cell;  // row, column
};

class EditPixel : public ::testing::TestWithParam<ClickCase> {
protected:
    EditPixel()
    {
        reset_config_image(image, link);
        // Any valid slot other than 0 will do; it shows that the edit follows the selected
        // registration.
        image.glyph_index = 3;
    }
    ConfigImage image;
    LinkState link;
};

TEST_P(EditPixel, EditsOnlyInsideTheRing)
{
    const ClickCase& c = GetParam();
    const bool changed = edit_pixel(image, c.size, c.x, c.y, true);
    const GlyphGeometry& g = glyph_geometry(c.size);
    // The working glyph's buffer serves all sizes, so the view is cut to the digits that this size
    // uses.
    const std::span<const char> work(image.glyph_work.data(), static_cast<std::size_t>(g.digits));
    int lit = 0;
    // Counts over the full grid, the ring included, so an edit that also lit a second pixel would
    // be noticed.
    for (int r = 0; r < g.rows; ++r)
        for (int col = 0; col < g.pixels; ++col)
            lit += glyph_pixel(work, c.size, r, col) ? 1 : 0;

    const std::span<const char> slot = glyph_slot(image, c.size, 3);
    if (c.cell) {
        EXPECT_TRUE(changed);
        EXPECT_EQ(lit, 1);
        EXPECT_TRUE(glyph_pixel(work, c.size, c.cell->first, c.cell->second));
        // An accepted click reaches the store at once; no separate save from the working glyph to
        // its slot is needed.
        EXPECT_TRUE(std::equal(slot.begin(), slot.end(), work.begin()));
    } else {
        EXPECT_FALSE(changed);
        EXPECT_EQ(lit, 0);
        // An ignored click must not store either; the slot still has the zeros from the reset.
        EXPECT_TRUE(std::all_of(slot.begin(), slot.end(), [](char d) { return d == '0'; }));
    }
}

using Cell = std::pair<int, int>;
// Converts to any optional type, so both the click table and the list table below can use it for
// "no cell".
constexpr std::nullopt_t none = std::nullopt;

// The picture starts at client position (12, 12), so the cell is (x - 12) / width, (y - 12) /
// height. Large, x 481: 469 / 10 = 46, the last editable column; x 482 gives 47, the ring. The
// rows come in pairs on either side of such a border.
INSTANTIATE_TEST_SUITE_P(
    Ring, EditPixel,
    ::testing::Values(ClickCase{large, 12, 12, none}, ClickCase{medium, 12, 12, none},
                      ClickCase{small, 12, 12, none},
                      // Large: cells 10 x 8, first editable cell x 22..31, y 20..27.
                      ClickCase{large, 22, 20, Cell{1, 1}}, ClickCase{large, 31, 27, Cell{1, 1}},
                      ClickCase{large, 32, 28, Cell{2, 2}}, ClickCase{large, 21, 20, none},
                      ClickCase{large, 22, 19, none}, ClickCase{large, 481, 20, Cell{1, 46}},
                      ClickCase{large, 482, 20, none}, ClickCase{large, 22, 387, Cell{46, 1}},
                      ClickCase{large, 22, 388, none}, ClickCase{large, -5, 100, none},
                      // Medium: cells 15 x 12.
                      ClickCase{medium, 27, 24, Cell{1, 1}}, ClickCase{medium, 26, 24, none},
                      ClickCase{medium, 27, 23, none}, ClickCase{medium, 476, 383, Cell{30, 30}},
                      ClickCase{medium, 477, 383, none}, ClickCase{medium, 476, 384, none},
                      // Small: cells 20 x 16.
                      ClickCase{small, 32, 28, Cell{1, 1}}, ClickCase{small, 31, 28, none},
                      ClickCase{small, 32, 27, none}, ClickCase{small, 471, 379, Cell{22, 22}},
                      ClickCase{small, 472, 379, none}, ClickCase{small, 471, 380, none}),
    [](const ::testing::TestParamInfo<ClickCase>& info) {
        // Test names may not contain a minus sign, so -5 is written as "m5".
        const auto n = [](int v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
        return std::string(size_name(info.param.size)) + "_x" + n(info.param.x) + "_y" + n(info.param.y);
    });

TEST(EditPixelStore, UnchangedDigitStillStoresTheWholeWorkGlyph)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    image.glyph_index = 0;
    ASSERT_TRUE(edit_pixel(image, medium, 27, 24, true));
    // (30 - 12) / 15 and (30 - 12) / 12 are both 1, so this is the cell lit just before. The
    // result tells whether the pixel changed.
    ASSERT_FALSE(edit_pixel(image, medium, 30, 30, true));  // the same cell again

    // Another registration selected: the next click writes the working glyph there.
    image.glyph_index = 9;
    EXPECT_FALSE(edit_pixel(image, medium, 27, 24, true));
    // The click changed no pixel and returned false, yet slot 9 now holds the pixel: the whole
    // working glyph is stored on each accepted click.
    EXPECT_TRUE(glyph_pixel(glyph_slot(image, medium, 9), medium, 1, 1));

    EXPECT_TRUE(edit_pixel(image, medium, 27, 24, false));
    EXPECT_FALSE(glyph_pixel(glyph_slot(image, medium, 9), medium, 1, 1));
    // The pixel is dark by now, so a repeated erase reports no change, just as a repeated set
    // does.
    EXPECT_FALSE(edit_pixel(image, medium, 27, 24, false));
}

TEST(EditPixelStore, AnEditThatChangesTheSlotMakesOnlyItsSizeUnsaved)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    EXPECT_FALSE(edit_pixel(image, large, 12, 12, true));   // the outer ring: nothing
    EXPECT_FALSE(edit_pixel(image, large, 22, 20, false));  // already background
    // Neither a click on the ring nor one that leaves the slot as it was may set the mark, or New
    // and Open would ask about edits that do not exist.
    EXPECT_FALSE(glyphs_unsaved(image, large));
    EXPECT_TRUE(edit_pixel(image, large, 22, 20, true));
    EXPECT_TRUE(glyphs_unsaved(image, large));
    EXPECT_FALSE(glyphs_unsaved(image, medium));
    EXPECT_FALSE(glyphs_unsaved(image, small));
}

class BufferClear : public ::testing::Test {
protected:
    BufferClear()
    {
        reset_config_image(image, link);
        image.glyph_index = 5;
        // Fills the buffer beyond the small glyph's 144 digits too, so a clear that runs too far
        // can be noticed.
        image.glyph_work.fill('7');
        // Slot 5 then holds '7' as well; working glyph and slot start equal and a clear has to
        // reset both.
        store_work_glyph(image, small, 5);
    }
    // Covers just the 144 digits of a small glyph, the size these tests use.
    bool work_digits_are(char d) const
    {
        return std::all_of(image.glyph_work.begin(), image.glyph_work.begin() + 144,
                           [d](char c) { return c == d; });
    }
    ConfigImage image;
    LinkState link;
    GlyphState state;
    test::RecordingPrompter prompter;
};

TEST_F(BufferClear, WithoutEditsClearsWithoutAsking)
{
    EXPECT_TRUE(clear_glyph_buffer(image, small, state, link, prompter));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(work_digits_are('0'));
    // The first position after the small glyph is kept: the clear is limited to the digits of the
    // given size.
    EXPECT_EQ(image.glyph_work[144], '7');  // beyond the small glyph
    const std::span<const char> slot = glyph_slot(image, small, 5);
    EXPECT_TRUE(std::all_of(slot.begin(), slot.end(), [](char c) { return c == '0'; }));
    EXPECT_TRUE(glyphs_unsaved(image, small));  // the registration lost its pixels
}

TEST_F(BufferClear, AfterEditsYesClearsAndForgetsTheEdits)
{
    // This flag alone decides whether the clear asks. No answer is queued here, and the prompter
    // then answers Yes.
    state.glyph_modified = 1;
    EXPECT_TRUE(clear_glyph_buffer(image, small, state, link, prompter));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "新規作成");
    EXPECT_EQ(prompter.boxes[0].text, "データを保存せずに新規作成しますか？");
    // Reset along with the digits, so a second clear would not ask again.
    EXPECT_EQ(state.glyph_modified, 0);
    EXPECT_EQ(glyph_slot(image, small, 5)[0], '0');
}

TEST_F(BufferClear, AfterEditsNoKeepsPictureAndStore)
{
    state.glyph_modified = 1;
    prompter.answers.push_back(false);
    EXPECT_FALSE(clear_glyph_buffer(image, small, state, link, prompter));
    // Picture and slot are checked separately, because the clear writes to both and No must stop
    // it before either.
    EXPECT_TRUE(work_digits_are('7'));
    EXPECT_EQ(glyph_slot(image, small, 5)[0], '7');
    EXPECT_EQ(state.glyph_modified, 1);
}

TEST_F(BufferClear, DoesNothingWhileAReadIsOutstanding)
{
    link.glyph_transfer_busy = 1;
    // With edits pending the clear would normally ask. The empty box list shows that the busy link
    // is checked before the question.
    state.glyph_modified = 1;
    EXPECT_FALSE(clear_glyph_buffer(image, small, state, link, prompter));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(work_digits_are('7'));
}

struct HitCase {
    GlyphSize size;
    int x;
    int y;
    // The cell's position on the page, counted from 0 row by row, not the registration index;
    // empty for a click beside a cell.
    std::optional<int> cell;
};

class GlyphCellAt : public ::testing::TestWithParam<HitCase> {};

TEST_P(GlyphCellAt, FindsTheCellOrNothing)
{
    const HitCase& c = GetParam();
    EXPECT_EQ(glyph_cell_at(c.size, c.x, c.y), c.cell);
}

// Cells are 95 pixels wide and high, 114 apart across and 147 apart down, starting at (12, 11).
// Large cell 6 thus covers x 12 + 6 * 114 = 696 to 790. Large pages have seven cells a row, so x
// 810 hits nothing there but is column 7 for the other sizes, and the second row starts with cell
// 7 for large and 8 for medium. Clicks in the gaps find no cell.
INSTANTIATE_TEST_SUITE_P(Table, GlyphCellAt,
                         ::testing::Values(HitCase{large, 12, 11, 0}, HitCase{large, 106, 105, 0},
                                           HitCase{large, 11, 50, none}, HitCase{large, 107, 50, none},
                                           HitCase{large, 125, 50, none}, HitCase{large, 126, 50, 1},
                                           HitCase{large, 696, 50, 6}, HitCase{large, 790, 50, 6},
                                           HitCase{large, 810, 50, none}, HitCase{large, 810, 200, none},
                                           HitCase{large, 12, 10, none}, HitCase{large, 12, 106, none},
                                           HitCase{large, 12, 130, none}, HitCase{large, 12, 157, none},
                                           HitCase{large, 12, 158, 7}, HitCase{large, 790, 252, 13},
                                           HitCase{large, 12, 253, none}, HitCase{medium, 810, 11, 7},
                                           HitCase{medium, 904, 105, 7}, HitCase{medium, 905, 50, none},
                                           HitCase{medium, 809, 50, none}, HitCase{medium, 810, 158, 15},
                                           HitCase{medium, 12, 158, 8}, HitCase{medium, 50, 130, none},
                                           HitCase{small, 810, 252, 15}, HitCase{small, 904, 50, 7}),
                         [](const ::testing::TestParamInfo<HitCase>& info) {
                             return std::string(size_name(info.param.size)) + "_x" +
                                    std::to_string(info.param.x) + "_y" + std::to_string(info.param.y);
                         });

TEST(GlyphList, ThirdMediumPageShowsRegistrations33To48)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    // Slots count from 0 and the shown numbers from 1, so slot 34 is "No.35".
    glyph_slot(image, medium, 34)[0] = '8';  // registration 35: top-left pixel lit

    const std::vector<GlyphListCell> cells = draw_glyph_list(image, medium, 2);
    ASSERT_EQ(cells.size(), 16u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Page 2 of 16 cells starts at index 2 * 16 = 32.
        EXPECT_EQ(cells[i].index, 32 + static_cast<int>(i));
        EXPECT_EQ(cells[i].number, "No." + std::to_string(33 + i));
        EXPECT_EQ(cells[i].picture.width, 64);
        // Slot 34 is the page's cell 2, and its one lit pixel covers a 2 x 2 block, hence 4. The
        // other cells must stay dark, so a picture taken from a neighbouring slot fails.
        EXPECT_EQ(count(cells[i].picture, kWhite), i == 2 ? 4 : 0) << "cell " << i;
    }
}

TEST(GlyphList, LastLargePageEndsWithRegistration70)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    // Large pages hold 14 cells, so the 70 registrations fill exactly five pages and page 4 covers
    // indices 56 to 69.
    const std::vector<GlyphListCell> cells = draw_glyph_list(image, large, 4);
    ASSERT_EQ(cells.size(), 14u);
    EXPECT_EQ(cells.front().number, "No.57");
    EXPECT_EQ(cells.back().number, "No.70");
    EXPECT_EQ(cells.back().picture.width, 96);
    // A page that does not exist, on either side of the range, gives an empty list; front() and
    // back() may not be used on it.
    EXPECT_TRUE(draw_glyph_list(image, large, 5).empty());
    EXPECT_TRUE(draw_glyph_list(image, small, -1).empty());
    // 256 registrations at 16 a page make 16 pages, the last of them page 15.
    EXPECT_EQ(draw_glyph_list(image, small, 15).back().number, "No.256");
}

TEST(GlyphList, StartPageFallsBackToZeroBeyondTheLastPage)
{
    // The page counts are 5 for large, 10 for medium and 16 for small. Page 11 therefore exists
    // only for small and page 7 for medium but not large; a page out of range leads to the first
    // page, not the last.
    EXPECT_EQ(list_start_page(large, 11), 0);
    EXPECT_EQ(list_start_page(medium, 11), 0);
    EXPECT_EQ(list_start_page(small, 11), 11);
    EXPECT_EQ(list_start_page(medium, 7), 7);
    EXPECT_EQ(list_start_page(large, 7), 0);
    EXPECT_EQ(list_start_page(large, 4), 4);
}

TEST(PixelBuffers, CopyIsClippedToTheTarget)
{
    PixelBuffer cell(100, 100, kBlue);
    const PixelBuffer picture(96, 96, kWhite);
    // From offset 10, a 96-pixel picture would end at 105, while the target ends at 99. The last 6
    // columns and rows are dropped.
    copy_pixels(picture, cell, 10, 10);
    EXPECT_EQ(cell.at(9, 50), kBlue);
    EXPECT_EQ(cell.at(10, 10), kWhite);
    EXPECT_EQ(cell.at(99, 99), kWhite);
    // 100 - 10 = 90 pixels fit each way. Pixels that spilled into other rows instead of being cut
    // would raise this count.
    EXPECT_EQ(count(cell, kWhite), 90 * 90);
}

}  // namespace
}  // namespace tqz
