/*
 * Checks the bounds of the glyph model's helpers: a bad registration index, a pixel outside the
 * grid or a glyph text that is too short must give an empty or false result and leave the data
 * unchanged. Both tests call the helpers with values just past each limit and with extreme
 * integers, then compare the data with its state before.
 */
#include "core/glyphs/glyph_model.h"

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include "core/link/link_state.h"

namespace tqz {
namespace {

// Every helper that takes a registration index refuses one the size does not have, and
// touches nothing.
TEST(GlyphModel, BadRegistrationIndicesAreRefused)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    // The slots hold '0' after the reset, so '7' in the working glyph makes a wrong copy visible
    // in either direction.
    std::fill(image.glyph_work.begin(), image.glyph_work.end(), '7');
    const ConfigImage before = image;
    struct Case {
        GlyphSize size;
        int index;
    };
    // 70, 160 and 256 are each size's registration count, so the first index past the end. The INT
    // values would overflow if an offset were calculated before the check.
    for (const Case& c : std::vector<Case>{{GlyphSize::large, -1},
                                           {GlyphSize::large, 70},
                                           {GlyphSize::medium, 160},
                                           {GlyphSize::small, 256},
                                           {GlyphSize::small, INT_MIN},
                                           {GlyphSize::medium, INT_MAX}}) {
        EXPECT_FALSE(glyph_index_exists(c.size, c.index)) << c.index;
        EXPECT_EQ(glyph_device_code(c.size, c.index), std::nullopt) << c.index;
        EXPECT_TRUE(glyph_slot(image, c.size, c.index).empty()) << c.index;
        // std::as_const picks the overload for a constant image, which has its own bounds to keep.
        EXPECT_TRUE(glyph_slot(std::as_const(image), c.size, c.index).empty()) << c.index;
        EXPECT_TRUE(glyph_slot_whole(image, c.size, c.index).empty()) << c.index;
        EXPECT_FALSE(load_work_glyph(image, c.size, c.index)) << c.index;
        EXPECT_FALSE(store_work_glyph(image, c.size, c.index)) << c.index;
    }
    EXPECT_EQ(image.glyph_work, before.glyph_work);
    EXPECT_EQ(image.glyphs_large, before.glyphs_large);
    EXPECT_EQ(image.glyphs_medium, before.glyphs_medium);
    EXPECT_EQ(image.glyphs_small, before.glyphs_small);
    // The last registration of each size is there.
    EXPECT_TRUE(store_work_glyph(image, GlyphSize::small, 255));
    EXPECT_EQ(glyph_slot(image, GlyphSize::small, 255).size(), 144u);
}

TEST(GlyphModel, PixelsOutsideTheGridOrTheGlyphAreRefused)
{
    std::string glyph(144, '0');  // small: 24 x 24
    struct Case {
        int row;
        int column;
    };
    // Column 24 needs its own check: at four pixels a digit it would fall on digit 6, a valid
    // position that belongs to the next row.
    for (const Case& c : std::vector<Case>{{-1, 0}, {0, -1}, {24, 0}, {0, 24}, {INT_MAX, 0}, {0, INT_MIN}}) {
        EXPECT_FALSE(set_glyph_pixel(glyph, GlyphSize::small, c.row, c.column, true));
        EXPECT_FALSE(glyph_pixel(glyph, GlyphSize::small, c.row, c.column));
    }
    // glyph_pixel() gives false for a dark pixel as well as a refused one, so the unchanged text
    // is the real proof.
    EXPECT_EQ(glyph, std::string(144, '0'));
    // A glyph shorter than its size: the pixels beyond its end are refused too.
    std::string short_glyph(6, '0');
    // Six digits are exactly row 0. Pixel 23 is the lowest bit of digit 23 / 4 = 5, hence
    // "000001"; row 1 would start at digit 6, past the end.
    EXPECT_TRUE(set_glyph_pixel(short_glyph, GlyphSize::small, 0, 23, true));
    EXPECT_FALSE(set_glyph_pixel(short_glyph, GlyphSize::small, 1, 0, true));
    EXPECT_FALSE(glyph_pixel(short_glyph, GlyphSize::small, 1, 0));
    EXPECT_EQ(short_glyph, "000001");
}

}  // namespace
}  // namespace tqz
