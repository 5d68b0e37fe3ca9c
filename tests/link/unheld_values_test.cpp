/*
 * Checks which stored pages are reported as not held in 2-line mode, and that a single question
 * listing them decides whether to go on.
 */
#include "core/link/unheld_values.h"

#include <gtest/gtest.h>

#include "support/recording_prompter.h"

namespace tqz {
namespace {

class UnheldValues : public ::testing::Test {
protected:
    void SetUp() override { image.page_mode = 1; }  // 2-line mode: pages 1..128, PAS is 128

    ConfigImage image;
    test::RecordingPrompter prompter;
};

TEST_F(UnheldValues, NamesScheduleEntriesAbove128AndThePowerOnPage)
{
    // Indices count from 0 and the text from 1: [2][12] with 200 reads as day 03, pattern 13, page
    // 201.
    image.schedule_page[2][12] = 200;  // page 201
    // In 2-line mode 128 is taken by PAS, so page 129 is stored as 256.
    image.schedule_page[0][0] = 256;   // page 129, as 2-line mode holds it
    image.schedule_page[4][1] = 128;   // PAS
    image.schedule_page[4][2] = 127;   // page 128
    image.power_on_page = 199;
    EXPECT_EQ(unheld_values(image, UnheldScope::schedule),
              (std::vector<std::string>{"スケジュール 日 01 パターン番号 01: ページ 129",
                                        "スケジュール 日 03 パターン番号 13: ページ 201"}));
    // The power-on page comes last and belongs to the send_all scope only; the schedule list above
    // leaves it out.
    EXPECT_EQ(unheld_values(image, UnheldScope::send_all).back(), "電源投入時ページ: ページ 200");
    // 1-line mode holds every page.
    image.page_mode = 0;
    // In 1-line mode 128 is an ordinary page.
    image.schedule_page[0][0] = 128;
    EXPECT_TRUE(unheld_values(image, UnheldScope::send_all).empty());
}

TEST_F(UnheldValues, DefaultsAndOffAskNothing)
{
    EXPECT_TRUE(confirm_unheld_values(prompter, image, UnheldScope::send_all));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(UnheldValues, OneQuestionListsThemAndNoStops)
{
    // Fills all 24 entries of day 31. The question lists the first 20 and gives the other 4 as a
    // count.
    for (int entry = 0; entry < 24; ++entry)
        image.schedule_page[30][static_cast<std::size_t>(entry)] = 150;
    prompter.answers = {false, true};
    EXPECT_FALSE(confirm_unheld_values(prompter, image, UnheldScope::schedule));
    EXPECT_TRUE(confirm_unheld_values(prompter, image, UnheldScope::schedule));
    ASSERT_EQ(prompter.boxes.size(), 2u);
    const std::string& text = prompter.boxes[0].text;
    EXPECT_TRUE(prompter.boxes[0].question);
    EXPECT_NE(text.find("スケジュール 日 31 パターン番号 01: ページ 151"), std::string::npos);
    EXPECT_NE(text.find("スケジュール 日 31 パターン番号 20: ページ 151"), std::string::npos);
    EXPECT_EQ(text.find("パターン番号 21"), std::string::npos);
    EXPECT_NE(text.find("ほか 4 件"), std::string::npos);
}

}  // namespace
}  // namespace tqz
