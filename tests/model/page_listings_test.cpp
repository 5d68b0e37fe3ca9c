#include "core/model/page_listings.h"

#include <gtest/gtest.h>

#include "core/link/link_state.h"
#include "core/model/config_image.h"

namespace tqz {
namespace {

const std::string kSpace = "\x81\x40";  // full-width space

std::string spaces(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += kSpace;
    return text;
}

class PageListings : public ::testing::Test {
protected:
    PageListings() { reset_config_image(image, link); }
    ConfigImage image;
    LinkState link;
};

TEST(ListingFirst, BlockThatHoldsTheSelection)
{
    struct Case {
        int selected, rows, first;
    };
    for (const Case& c : {Case{0, 8, 0}, Case{7, 8, 0}, Case{8, 8, 8}, Case{200, 8, 200}, Case{255, 8, 248},
                          Case{40, 32, 32}, Case{31, 32, 0}, Case{-1, 8, 0}})
        EXPECT_EQ(listing_first(c.selected, c.rows), c.first) << c.selected << " / " << c.rows;
}

TEST_F(PageListings, TitleRowsAreLabelledByTheLinesOfThePageMode)
{
    image.page_title[0] = "\x82\x60\x82\x61";  // ＡＢ
    image.page_title[3] = "\x82\x60";
    EXPECT_EQ(title_listing_row(image, 0), "P001 = \x82\x60\x82\x61" + spaces(26));
    EXPECT_EQ(title_listing_row(image, 200), "P201 = " + spaces(28));
    image.page_mode = 1;
    EXPECT_EQ(title_listing_row(image, 0), "P001T= \x82\x60\x82\x61" + spaces(26));
    EXPECT_EQ(title_listing_row(image, 1), "P001B= " + spaces(28));
    EXPECT_EQ(title_listing_row(image, 3), "P002B= \x82\x60" + spaces(27));
    EXPECT_EQ(title_listing_row(image, 255), "P128B= " + spaces(28));
}

TEST_F(PageListings, TitleRowsShowDeviceGlyphsAndKeepTheirWidth)
{
    struct Case {
        std::string title;
        std::string shown;
    };
    const std::string full56 = spaces(27) + "\x82\x60";
    const std::string long58 = spaces(28) + "\x82\x60";
    const Case cases[] = {
        // A glyph of the first block (first byte 0x10) shows as a full-width space, also one
        // whose second byte is zero; the other blocks are left to the widget.
        {std::string("\x10\x20\x82\x60", 4), kSpace + "\x82\x60" + spaces(26)},
        {std::string("\x10\x00", 2), spaces(28)},
        {std::string("\x11\x05", 2), "\x11\x05" + spaces(27)},
        // Not at an even offset: not a character of its own.
        {std::string("A\x10\x20", 3), "A\x10\x20 " + spaces(26)},
        // Odd lengths take a half-width space before the full-width ones.
        {"A", "A " + spaces(27)},
        {full56, full56},
        // A title longer than the editor allows (from a settings file) is shown whole.
        {long58, long58},
    };
    for (const Case& c : cases) {
        image.page_title[9] = c.title;
        EXPECT_EQ(title_listing_row(image, 9), "P010 = " + c.shown);
    }
}

TEST_F(PageListings, PositionAndSwitchingTimeRows)
{
    image.title_position[32] = 0;
    image.auto_switch_time[11] = 5;
    image.auto_switch_time[12] = 0;
    EXPECT_EQ(title_position_listing_row(image, 32), "P033 = 上");
    EXPECT_EQ(title_position_listing_row(image, 33), "P034 = 下");
    EXPECT_EQ(auto_switch_listing_row(image, 11), "P012 = 05 秒");
    EXPECT_EQ(auto_switch_listing_row(image, 12), "P013 = 00 秒");
    EXPECT_EQ(auto_switch_listing_row(image, 255), "P256 = 03 秒");
}

TEST_F(PageListings, ScheduleRowsShowPagesPasAndOffInBothModes)
{
    image.schedule_hour[4][0] = 7;
    image.schedule_minute[4][0] = 30;
    image.schedule_page[4][0] = 11;
    image.schedule_page[4][1] = 256;
    image.schedule_page[4][2] = 127;
    image.schedule_page[4][3] = 200;
    EXPECT_EQ(schedule_listing_row(image, 4, 0), "01 = 07:30 P012");
    EXPECT_EQ(schedule_listing_row(image, 4, 1), "02 = 01:00 PAS ");
    EXPECT_EQ(schedule_listing_row(image, 4, 2), "03 = 02:00 P128");
    EXPECT_EQ(schedule_listing_row(image, 4, 3), "04 = 03:00 P201");
    EXPECT_EQ(schedule_listing_row(image, 4, 23), "24 = 23:00 --- ");  // off after the defaults
    image.page_mode = 1;
    image.schedule_page[4][1] = 128;
    EXPECT_EQ(schedule_listing_row(image, 4, 1), "02 = 01:00 PAS ");
    EXPECT_EQ(schedule_listing_row(image, 4, 2), "03 = 02:00 P128");
    EXPECT_EQ(schedule_listing_row(image, 4, 3), "04 = 03:00 --- ");  // no page 201: sent as off
    EXPECT_EQ(schedule_listing_row(image, 4, 23), "24 = 23:00 --- ");
}

}  // namespace
}  // namespace tqz
