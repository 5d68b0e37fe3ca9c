/*
 * Checks the conversion of a glyph between the three sizes, first digit by digit, then through
 * create_other_sizes(), which asks the operator and writes into the configuration image, and last
 * for a whole store. Glyphs are rows of hex digits, four pixels each: 48 x 12 digits for large, 32
 * x 8 for medium, 24 x 6 for small. Targets are filled with a marker digit before a conversion, so
 * that the places it leaves alone can be told from those it writes. The fixture gives each test a
 * fresh image and prompter; with no answer queued, the question counts as yes.
 */
#include "core/glyphs/glyph_convert.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/link/link_state.h"
#include "support/recording_prompter.h"

namespace tqz {
namespace {

using enum GlyphSize;

const char* size_name(GlyphSize size)
{
    return size == large ? "large" : size == medium ? "medium" : "small";
}

int digits_of(GlyphSize size)
{
    return glyph_geometry(size).digits;
}
int width_of(GlyphSize size)
{
    return glyph_geometry(size).digits_per_row;
}
int rows_of(GlyphSize size)
{
    return glyph_geometry(size).rows;
}

// Rows lie one after another without gaps, so a row starts at its number times the digits per row:
// row 46 of a large glyph at 552.
std::string row_of(std::span<const char> glyph, GlyphSize size, int row)
{
    const auto w = static_cast<std::size_t>(width_of(size));
    const auto part = glyph.subspan(static_cast<std::size_t>(row) * w, w);
    return std::string(part.begin(), part.end());
}

std::vector<char> filled(GlyphSize size, char digit)
{
    return std::vector<char>(static_cast<std::size_t>(digits_of(size)), digit);
}

char& at(std::vector<char>& glyph, GlyphSize size, int row, int column)
{
    return glyph[static_cast<std::size_t>(row * width_of(size) + column)];
}

TEST(EdgePixels, ClearRightAndLeftPixelOfEveryDigit)
{
    // The right pixel is the digit's bit of value 1 and the left one that of value 8: F becomes E
    // or 7, and digits without the bit stay as they are.
    const std::string digits = "0123456789ABCDEF";
    std::string right;
    std::string left;
    for (const char d : digits) {
        right += clear_right_pixel(d);
        left += clear_left_pixel(d);
    }
    EXPECT_EQ(right, "0022446688AACCEE");
    EXPECT_EQ(left, "0123456701234567");
}

// A glyph of one repeated digit: every written target row is the same.
struct UniformCase {
    GlyphSize from;
    char digit;
    GlyphSize to;
    std::string row;
};

class UniformConversion : public ::testing::TestWithParam<UniformCase> {};

// The '5' filled in beforehand occurs in no expected row of the table, so a row that was not
// written fails the loop, and the last row shows that it was left alone.
TEST_P(UniformConversion, WritesRowsUpToTheLastButOneAndLeavesTheLastRow)
{
    const UniformCase& c = GetParam();
    const std::vector<char> source = filled(c.from, c.digit);
    std::vector<char> target = filled(c.to, '5');
    ASSERT_TRUE(convert_glyph(source, c.from, c.to, target));
    for (int r = 0; r < rows_of(c.to) - 1; ++r)
        ASSERT_EQ(row_of(target, c.to, r), c.row) << "row " << r;
    EXPECT_EQ(row_of(target, c.to, rows_of(c.to) - 1), std::string(width_of(c.to), '5'));
}

// Row ends lose their outer pixel: F from large to medium gives 7FFFFFFE, while large to small
// clears the right end and keeps the left, FFFFFE. Medium to large repeats digits and blanks
// columns 1, 4, 7 and 10 unless the digit is F, so A gives 20AA0AA0AA0A. Small to medium does the
// same in columns 2 and 6.
INSTANTIATE_TEST_SUITE_P(
    Table, UniformConversion,
    ::testing::Values(
        UniformCase{large, '0', small, "000000"}, UniformCase{large, '0', medium, "00000000"},
        UniformCase{large, 'F', small, "FFFFFE"}, UniformCase{large, 'F', medium, "7FFFFFFE"},
        UniformCase{large, 'A', small, "AAAAAA"}, UniformCase{large, 'A', medium, "2AAAAAAA"},
        UniformCase{medium, '0', small, "000000"}, UniformCase{medium, '0', large, "000000000000"},
        UniformCase{medium, 'F', small, "7FFFFE"}, UniformCase{medium, 'F', large, "7FFFFFFFFFFE"},
        UniformCase{medium, 'A', small, "2AAAAA"}, UniformCase{medium, 'A', large, "20AA0AA0AA0A"},
        UniformCase{small, '0', large, "000000000000"}, UniformCase{small, '0', medium, "00000000"},
        UniformCase{small, '1', large, "181818181818"}, UniformCase{small, '1', medium, "11011100"},
        UniformCase{small, '9', large, "191919191918"}, UniformCase{small, '9', medium, "19099908"},
        UniformCase{small, 'E', large, "7FFFFFFFFFFE"}, UniformCase{small, 'E', medium, "6E0EEE0E"},
        // A lower-case digit (hand-edited list file) converts like the digit it shows.
        UniformCase{large, 'f', medium, "7FFFFFFE"}),
    [](const ::testing::TestParamInfo<UniformCase>& info) {
        const UniformCase& c = info.param;
        // Without the prefix the cases for f and F would have names that differ in case alone.
        const std::string digit = c.digit >= 'a' ? std::string("lower_") + c.digit : std::string(1, c.digit);
        return std::string(size_name(c.from)) + "_" + digit + "_to_" + size_name(c.to);
    });

// The small-to-large pair table: away from the row ends each small digit becomes its pair.
struct PairCase {
    char small_digit;
    std::string pair;
};

class SmallToLargePair : public ::testing::TestWithParam<PairCase> {};

TEST_P(SmallToLargePair, RepeatsThePairOnBothLargeRows)
{
    const PairCase& c = GetParam();
    std::vector<char> target = filled(large, '5');
    ASSERT_TRUE(convert_glyph(filled(small, c.small_digit), small, large, target));
    // Large rows 0 and 1 both come from small row 0, and row 46 from small row 23, whose second
    // copy would be row 47.
    for (const int r : {0, 1, 46}) {
        const std::string row = row_of(target, large, r);
        // Columns 2 to 9 hold the pairs of the four inner small digits. At the ends the outer
        // pixel is cleared: for '9', pair 19, column 0 stays 1 and column 11 becomes 8.
        EXPECT_EQ(row.substr(2, 8), c.pair + c.pair + c.pair + c.pair) << "row " << r;
        EXPECT_EQ(row[0], clear_left_pixel(c.pair[0]));
        EXPECT_EQ(row[11], clear_right_pixel(c.pair[1]));
    }
}

// A pair need not be the digit's pixels doubled: '1' gives 18, two pixels in the middle, where
// doubling would give 03.
INSTANTIATE_TEST_SUITE_P(
    Table, SmallToLargePair,
    ::testing::Values(PairCase{'0', "00"}, PairCase{'1', "18"}, PairCase{'2', "3C"}, PairCase{'3', "3C"},
                      PairCase{'4', "7E"}, PairCase{'5', "7E"}, PairCase{'6', "7E"}, PairCase{'7', "7E"},
                      PairCase{'8', "18"}, PairCase{'9', "19"}, PairCase{'A', "1A"}, PairCase{'B', "1B"},
                      PairCase{'C', "1C"}, PairCase{'D', "1D"}, PairCase{'E', "FF"}, PairCase{'F', "FF"}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(1, info.param.small_digit); });

// A few digits in an otherwise empty glyph: which target positions they reach shows the
// row and column arithmetic, the fallback of large to medium, and the blanked columns.
struct Spot {
    int row;
    int column;
    char digit;
};

struct SpotCase {
    const char* name;
    GlyphSize from;
    GlyphSize to;
    std::vector<Spot> source;
    std::vector<Spot> expected;  // every target digit not listed is "0" (last row: "5")
};
// Failing cases are printed by their name.
void PrintTo(const SpotCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpotConversion : public ::testing::TestWithParam<SpotCase> {};

TEST_P(SpotConversion, ReachesExactlyTheExpectedDigits)
{
    const SpotCase& c = GetParam();
    std::vector<char> source = filled(c.from, '0');
    for (const Spot& s : c.source)
        at(source, c.from, s.row, s.column) = s.digit;
    std::vector<char> target = filled(c.to, '5');
    ASSERT_TRUE(convert_glyph(source, c.from, c.to, target));

    // Starts from what an all-zero source gives: zeros everywhere but in the last row, which keeps
    // its filling. Comparing whole rows then also catches digits written where none belong.
    std::vector<char> expected = filled(c.to, '0');
    for (int k = 0; k < width_of(c.to); ++k)
        at(expected, c.to, rows_of(c.to) - 1, k) = '5';
    for (const Spot& s : c.expected)
        at(expected, c.to, s.row, s.column) = s.digit;
    for (int r = 0; r < rows_of(c.to); ++r)
        EXPECT_EQ(row_of(target, c.to, r), row_of(expected, c.to, r)) << "row " << r;
}

// Large to small reads even rows and columns: (4, 6) lands at (2, 3). Large to medium steps by
// 1.5: medium (2, 3) reads large row 3, column 5, or column 4 when 5 holds 0. Medium to small
// skips some rows: small row 3 reads medium row 4, and medium row 3 is lost. When a glyph grows,
// one digit may fill two rows: medium row 2 fills large rows 3 and 4, small row 3 fills large rows
// 6 and 7.
INSTANTIATE_TEST_SUITE_P(
    Table, SpotConversion,
    ::testing::Values(
        SpotCase{"large_small_even_row_and_column", large, small, {{4, 6, '6'}}, {{2, 3, '6'}}},
        SpotCase{"large_small_odd_row_unused", large, small, {{5, 6, '6'}}, {}},
        SpotCase{"large_small_odd_column_unused", large, small, {{4, 7, '6'}}, {}},
        SpotCase{"large_small_no_first_digit_rule", large, small, {{0, 0, 'F'}}, {{0, 0, 'F'}}},
        SpotCase{"large_medium_falls_back_left", large, medium, {{3, 4, '6'}}, {{2, 3, '6'}}},
        SpotCase{"large_medium_primary_wins", large, medium, {{3, 4, '2'}, {3, 5, '6'}}, {{2, 3, '6'}}},
        SpotCase{"large_medium_last_digit_edge", large, medium, {{0, 11, 'F'}}, {{0, 7, 'E'}}},
        SpotCase{"medium_small_rows_and_columns", medium, small, {{4, 3, '6'}}, {{3, 2, '6'}}},
        SpotCase{"medium_small_row_3_unused", medium, small, {{3, 3, '6'}}, {}},
        SpotCase{"medium_large_blanks_column_4", medium, large, {{2, 2, '6'}}, {{3, 3, '6'}, {4, 3, '6'}}},
        SpotCase{"medium_large_keeps_F_in_column_4",
                 medium,
                 large,
                 {{2, 2, 'F'}},
                 {{3, 3, 'F'}, {4, 3, 'F'}, {3, 4, 'F'}, {4, 4, 'F'}}},
        SpotCase{"medium_large_first_digit_edge",
                 medium,
                 large,
                 {{0, 0, 'F'}},
                 {{0, 0, '7'}, {1, 0, '7'}, {0, 1, 'F'}, {1, 1, 'F'}}},
        SpotCase{"small_medium_blanks_column_2", small, medium, {{3, 1, '6'}}, {{4, 1, '6'}, {5, 1, '6'}}},
        SpotCase{"small_medium_keeps_F_in_column_6",
                 small,
                 medium,
                 {{3, 4, 'F'}},
                 {{4, 5, 'F'}, {5, 5, 'F'}, {4, 6, 'F'}, {5, 6, 'F'}}},
        SpotCase{"small_large_two_rows_two_columns",
                 small,
                 large,
                 {{3, 2, 'C'}},
                 {{6, 4, '1'}, {6, 5, 'C'}, {7, 4, '1'}, {7, 5, 'C'}}},
        SpotCase{"small_large_last_small_row_gives_row_46_only",
                 small,
                 large,
                 {{23, 0, '4'}},
                 {{46, 0, '7'}, {46, 1, 'E'}}}),
    [](const ::testing::TestParamInfo<SpotCase>& info) { return std::string(info.param.name); });

// A refused call returns false and must leave the target as it was, so the '5' filling is compared
// at the end.
TEST(ConvertGlyph, RefusesEqualSizesAndShortSpans)
{
    std::vector<char> target = filled(small, '5');
    EXPECT_FALSE(convert_glyph(filled(small, 'F'), small, small, target));
    std::vector<char> short_source(10, 'F');
    EXPECT_FALSE(convert_glyph(short_source, large, small, target));
    std::vector<char> short_target(10, '5');
    EXPECT_FALSE(convert_glyph(filled(large, 'F'), large, small, short_target));
    EXPECT_EQ(target, filled(small, '5'));
    EXPECT_EQ(short_target, std::vector<char>(10, '5'));
}

class CreateOtherSizes : public ::testing::Test {
protected:
    CreateOtherSizes()
    {
        // The reset comes first, since the filling has to replace whatever it puts into the slots.
        reset_config_image(image, link);
        for (auto& slot : image.glyphs_large)
            slot.fill('5');
        for (auto& slot : image.glyphs_medium)
            slot.fill('5');
        for (auto& slot : image.glyphs_small)
            slot.fill('5');
        // Converted 9s give no row of 5s, so a written first row cannot be mistaken for an
        // untouched one.
        image.glyph_work.fill('9');
    }

    // Whether slot `index` of `size` was written (its first row no longer all "5").
    bool written(GlyphSize size, int index)
    {
        // An index past the size's last registration has no slot to read; it counts as not
        // written.
        if (index >= glyph_geometry(size).registrations)
            return false;
        return row_of(glyph_slot(image, size, index), size, 0) != std::string(width_of(size), '5');
    }

    ConfigImage image;
    LinkState link;
    test::RecordingPrompter prompter;
};

struct TargetCase {
    GlyphSize editor;
    int index;
    bool large_written;
    bool medium_written;
    bool small_written;
};

// Adds the parameter in a class of its own, so that the plain TEST_F tests can keep using
// CreateOtherSizes.
class CreateOtherSizesTargets : public CreateOtherSizes, public ::testing::WithParamInterface<TargetCase> {};

// The question comes even when no other size has the index. The unsaved marks must follow the
// written slots one for one, and the editor's own size stays unmarked.
TEST_P(CreateOtherSizesTargets, WritesOnlyTheOtherSizesThatHaveTheIndex)
{
    const TargetCase& c = GetParam();
    image.glyph_index = c.index;
    create_other_sizes(image, c.editor, prompter);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].question);
    EXPECT_EQ(prompter.boxes[0].caption, "他サイズ作成");
    EXPECT_EQ(written(large, c.index), c.large_written);
    EXPECT_EQ(written(medium, c.index), c.medium_written);
    EXPECT_EQ(written(small, c.index), c.small_written);
    EXPECT_EQ(glyphs_unsaved(image, large), c.large_written);
    EXPECT_EQ(glyphs_unsaved(image, medium), c.medium_written);
    EXPECT_EQ(glyphs_unsaved(image, small), c.small_written);
}

// The edges of the stores: large ends at index 69 and medium at 159, so a small glyph at 120
// reaches medium alone and one at 160 reaches neither.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateOtherSizesTargets,
    ::testing::Values(TargetCase{large, 0, false, true, true}, TargetCase{large, 69, false, true, true},
                      TargetCase{medium, 69, true, false, true}, TargetCase{medium, 70, false, false, true},
                      TargetCase{medium, 99, false, false, true}, TargetCase{small, 69, true, true, false},
                      TargetCase{small, 120, false, true, false}, TargetCase{small, 159, false, true, false},
                      TargetCase{small, 160, false, false, false},
                      TargetCase{small, 199, false, false, false}));

TEST_F(CreateOtherSizes, ConvertsTheWorkingGlyphNotTheStoredOne)
{
    image.glyph_index = 4;
    // The editor's own slot holds something else than glyph_work: only glyph_work counts.
    for (char& d : glyph_slot(image, medium, 4))
        d = '0';
    // Had the stored zeros been converted, both rows checked below would be all 0.
    image.glyph_work.fill('F');
    create_other_sizes(image, medium, prompter);
    EXPECT_EQ(row_of(glyph_slot(image, small, 4), small, 0), "7FFFFE");
    EXPECT_EQ(row_of(glyph_slot(image, large, 4), large, 46), "7FFFFFFFFFFE");
}

TEST_F(CreateOtherSizes, LeavesLastRowsTrailingPositionsWorkGlyphAndOwnStoreAlone)
{
    image.glyph_index = 7;
    const ConfigImage before = image;
    create_other_sizes(image, small, prompter);

    EXPECT_EQ(row_of(glyph_slot(image, large, 7), large, 47), std::string(12, '5'));
    EXPECT_EQ(row_of(glyph_slot(image, medium, 7), medium, 31), std::string(8, '5'));
    for (const GlyphSize size : kGlyphSizes) {
        const std::span<char> whole = glyph_slot_whole(image, size, 7);
        // A slot may be longer than its glyph; positions after the last digit keep the filling.
        for (std::size_t i = static_cast<std::size_t>(digits_of(size)); i < whole.size(); ++i)
            EXPECT_EQ(whole[i], '5') << size_name(size) << " position " << i;
    }
    EXPECT_EQ(image.glyph_work, before.glyph_work);
    EXPECT_EQ(image.glyphs_small, before.glyphs_small);
    // Only slot 7 of the targets changed.
    for (int index = 0; index < 70; ++index) {
        if (index != 7) {
            EXPECT_EQ(image.glyphs_large[static_cast<std::size_t>(index)],
                      before.glyphs_large[static_cast<std::size_t>(index)]);
        }
    }
}

TEST_F(CreateOtherSizes, NoChangesNothing)
{
    image.glyph_index = 3;
    prompter.answers.push_back(false);
    const ConfigImage before = image;
    create_other_sizes(image, large, prompter);
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(image.glyphs_large, before.glyphs_large);
    EXPECT_EQ(image.glyphs_medium, before.glyphs_medium);
    EXPECT_EQ(image.glyphs_small, before.glyphs_small);
    EXPECT_EQ(image.glyphs_unsaved, before.glyphs_unsaved);
}

}  // namespace
}  // namespace tqz

namespace tqz {
namespace {

// A single conversion leaves the target's last row and trailing positions as they were; converting
// a store leaves 0 there.
TEST(ConvertGlyphStore, EveryTargetRegistrationFromTheSameIndexOrEmpty)
{
    // Static storage keeps two whole images off the stack.
    static ConfigImage source;
    static ConfigImage target;
    LinkState link;
    reset_config_image(source, link);
    reset_config_image(target, link);
    for (auto& slot : source.glyphs_medium)
        slot.fill('F');
    for (auto& slot : target.glyphs_small)
        slot.fill('9');  // stale content must not survive
    convert_glyph_store(source, GlyphSize::medium, target, GlyphSize::small);
    const auto first = glyph_slot(target, GlyphSize::small, 0);
    EXPECT_EQ(std::string(first.data(), 6), "7FFFFE");
    // 138 = 23 x 6, the start of small row 23. An F here would mean that the last row had been
    // converted too.
    EXPECT_EQ(std::string(first.data() + 138, 6), "000000");        // last row starts as "0"
    const auto beyond = glyph_slot(target, GlyphSize::small, 160);  // medium has no 161st
    EXPECT_EQ(std::string(beyond.data(), beyond.size()), std::string(144, '0'));
    // Position 149 lies past the 144 digits of a small glyph, so the trailing part of the slot is
    // cleared as well.
    EXPECT_EQ(target.glyphs_small[0][149], '0');
}

}  // namespace
}  // namespace tqz
