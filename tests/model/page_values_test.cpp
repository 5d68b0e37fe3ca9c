#include "core/model/page_values.h"

#include <functional>

#include <string_view>

#include <gtest/gtest.h>

#include "core/link/commands.h"
#include "core/link/link_state.h"
#include "core/link/reply_decoders.h"
#include "core/model/config_image.h"

namespace tqz {
namespace {

constexpr int kPas1 = 256;  // PAS in 1-line mode
constexpr int kPas2 = 128;  // PAS in 2-line mode

struct PageField {
    const char* name;
    std::function<std::int32_t&(ConfigImage&)> field;
};

const PageField kFields[] = {
    {"power_on_page", [](ConfigImage& i) -> std::int32_t& { return i.power_on_page; }},
    {"display_page", [](ConfigImage& i) -> std::int32_t& { return i.display_page; }},
    {"schedule entry", [](ConfigImage& i) -> std::int32_t& { return i.schedule_page[4][7]; }},
};

class PageValues : public ::testing::Test {
protected:
    PageValues() { reset_config_image(image, link); }
    ConfigImage image;
    LinkState link;
};

TEST_F(PageValues, ModeChangeMovesPasAndKeepsOffAndEveryPage)
{
    struct Case {
        int from_mode;
        int before;
        int after;
    };
    const Case cases[] = {
        // 1-line to 2-line.
        {0, kPas1, kPas2},
        {0, kScheduleOff, kScheduleOff},
        {0, 0, 0},
        {0, 127, 127},
        {0, 128, 256},  // page 129, which 2-line mode lacks, is no PAS there
        {0, 199, 199},
        {0, 255, 255},
        // 2-line to 1-line.
        {1, kPas2, kPas1},
        {1, kScheduleOff, kScheduleOff},
        {1, 0, 0},
        {1, 127, 127},
        {1, 256, 128},  // page 129 again
        {1, 199, 199},
        // An "off" stored as N + 1 by an earlier program is page 130 of 2-line mode's view;
        // it is no PAS and no page count, so nothing moves it.
        {1, 129, 129},
    };
    for (const PageField& f : kFields) {
        for (const Case& c : cases) {
            reset_config_image(image, link);
            image.page_mode = c.from_mode;
            f.field(image) = c.before;
            const int page_before = page_index_of(image, c.before);
            change_page_mode(image, 1 - c.from_mode);
            EXPECT_EQ(image.page_mode, 1 - c.from_mode);
            // The display page, which no file keeps, goes back to page 1 where the new mode
            // lacks it.
            if (std::string_view(f.name) == "display_page" && !is_page_or_pas(image, c.after)) {
                EXPECT_EQ(f.field(image), 0) << "display_page from mode " << c.from_mode << ": " << c.before;
                continue;
            }
            EXPECT_EQ(f.field(image), c.after) << f.name << " from mode " << c.from_mode << ": " << c.before;
            EXPECT_EQ(page_index_of(image, f.field(image)), page_before) << f.name << ": " << c.before;
        }
    }
}

TEST_F(PageValues, SwitchingBackAndForthChangesNoValue)
{
    for (int mode : {0, 1}) {
        for (int value = 0; value <= kScheduleOff; ++value) {
            image.page_mode = mode;
            image.schedule_page[0][0] = value;
            change_page_mode(image, 1 - mode);
            change_page_mode(image, mode);
            ASSERT_EQ(image.schedule_page[0][0], value) << "mode " << mode;
        }
    }
    // The same mode again moves nothing.
    image.page_mode = 0;
    image.power_on_page = 128;
    change_page_mode(image, 0);
    EXPECT_EQ(image.power_on_page, 128);
}

TEST_F(PageValues, PagesOfTheModeAndWhatTheySend)
{
    EXPECT_TRUE(is_page_of_mode(image, 255));
    EXPECT_FALSE(is_page_of_mode(image, kPas1));
    image.page_mode = 1;
    EXPECT_TRUE(is_page_of_mode(image, 127));
    EXPECT_FALSE(is_page_of_mode(image, kPas2));
    EXPECT_FALSE(is_page_of_mode(image, 256));
    EXPECT_EQ(page_index_of(image, kPas2), -1);
    EXPECT_EQ(page_index_of(image, kScheduleOff), -1);

    // Page 129 held in 2-line mode goes out as page 129, never as 257 or PAS.
    image.power_on_page = 256;
    image.display_page = 256;
    EXPECT_EQ(power_on_page_command(image), "POSP129\r\n");
    EXPECT_EQ(display_page_command(image), "P129\r\n");
    image.power_on_page = kPas2;
    EXPECT_EQ(power_on_page_command(image), "POSPAS\r\n");
}

TEST_F(PageValues, ScheduleChoicesStoreOffAs257InBothModes)
{
    struct Case {
        int mode, index, value;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 255, 255}, Case{0, 256, kPas1}, Case{0, 257, kScheduleOff},
                          Case{1, 127, 127}, Case{1, 128, kPas2}, Case{1, 129, kScheduleOff}}) {
        image.page_mode = c.mode;
        EXPECT_EQ(schedule_page_of_choice(image, c.index), c.value) << c.mode << " / " << c.index;
        EXPECT_EQ(schedule_choice_of_page(image, c.value), c.index) << c.mode << " / " << c.value;
    }
    // Pages 2-line mode does not have show no selection; none is turned into off.
    image.page_mode = 1;
    EXPECT_EQ(schedule_choice_of_page(image, 200), -1);
    EXPECT_EQ(schedule_choice_of_page(image, 256), -1);
    EXPECT_EQ(schedule_choice_of_page(image, 129), -1);
    EXPECT_TRUE(is_page_or_pas(image, kPas2));
    EXPECT_FALSE(is_page_or_pas(image, 256));
}

TEST_F(PageValues, RepliesStorePage129ApartFromPas)
{
    image.page_mode = 1;
    ASSERT_TRUE(decode_power_on_page(image, "POSP129\r\n"));
    EXPECT_EQ(image.power_on_page, 256);
    ASSERT_TRUE(decode_display_page(image, "P129\r\n"));
    EXPECT_EQ(image.display_page, 256);
    ASSERT_TRUE(decode_schedule_day(image, "SD01"
                                           "0000129"
                                           "0100PAS"
                                           "0200000" +
                                               std::string(21 * 7, '0')));
    EXPECT_EQ(image.schedule_page[0][0], 256);
    EXPECT_EQ(image.schedule_page[0][1], kPas2);
    EXPECT_EQ(image.schedule_page[0][2], kScheduleOff);
    // The device's page mode, read after the schedules, is 1-line: page 129 and PAS part.
    ASSERT_TRUE(decode_page_mode(image, "IDPM1\r\n"));
    EXPECT_EQ(image.schedule_page[0][0], 128);
    EXPECT_EQ(image.schedule_page[0][1], kPas1);
}

TEST_F(PageValues, PageModeReplyMovesEveryPasTheOperatorChose)
{
    image.power_on_page = kPas1;
    image.display_page = kPas1;
    image.schedule_page[2][3] = kPas1;
    image.schedule_page[2][4] = 255;
    ASSERT_TRUE(decode_page_mode(image, "IDPM2\r\n"));
    EXPECT_EQ(image.power_on_page, kPas2);
    EXPECT_EQ(image.display_page, kPas2);
    EXPECT_EQ(image.schedule_page[2][3], kPas2);
    EXPECT_EQ(image.schedule_page[2][4], 255);
    EXPECT_EQ(power_on_page_command(image), "POSPAS\r\n");
    EXPECT_EQ(display_page_command(image), "PAS\r\n");
    EXPECT_EQ(schedule_day_command(image, 2).value_or("").substr(4 + 3 * 7, 7), "0300PAS");
}

}  // namespace
}  // namespace tqz
