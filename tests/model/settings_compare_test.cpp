/*
 * Checks which differences compare_settings reports between two configuration images, the
 * program's and the device's, and how difference_line words them. The tests start from default
 * images, change one or both sides and mostly compare the complete list of lines, so an extra or
 * missing difference fails as well as a wrong text. The scope decides which settings take part:
 * colours, for example, count for settings_file but not for read_back. Values are compared by what
 * they mean to the device, not by their stored form.
 */
#include "core/model/settings_compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link/link_state.h"

namespace tqz {
namespace {

// reset_config_image needs a LinkState as well; it is local and dropped, since the tests use just
// the image.
std::unique_ptr<ConfigImage> defaults()
{
    auto image = std::make_unique<ConfigImage>();
    LinkState link;
    reset_config_image(*image, link);
    return image;
}

struct Case {
    const char* name;
    std::function<void(ConfigImage&)> change;  // applied to the device's side
    ComparedSettings scope;
    std::vector<std::string> lines;  // difference_line of each difference
};

// One change on the device's side shows as exactly its own line, named as the dialogs name it.
TEST(CompareSettings, EachChangeIsOneLineByItsOperatorName)
{
    // Indexes count from 0 and labels from 1: schedule_minute[4][2] is day 05, pattern 03. In
    // 2-line mode two neighbouring slots share a page, so page_title[5] is page 5 / 2 + 1 = 3 with
    // B for the odd slot, and title_position[2] is 002T. Connector pages are shown one higher too:
    // 7 as 008, 99 as 100.
    const std::vector<Case> cases{
        {"title in 2-line mode",
         [](ConfigImage& d) { d.page_title[5] = "ABC"; },
         ComparedSettings::read_back,
         {"タイトルの設定 003B: \"\" -> \"ABC\""}},
        {"schedule entry",
         [](ConfigImage& d) { d.schedule_minute[4][2] = 30; },
         ComparedSettings::read_back,
         {"スケジュール 日 05 パターン番号 03: 02:00 --- -> 02:30 ---"}},
        {"schedule page PAS",
         [](ConfigImage& d) { d.schedule_page[0][0] = 128; },
         ComparedSettings::read_back,
         {"スケジュール 日 01 パターン番号 01: 00:00 --- -> 00:00 PAS"}},
        {"alarm polarity",
         [](ConfigImage& d) { d.alarm_polarity = 1; },
         ComparedSettings::read_back,
         {"アラームの設定 入力極性: Make -> Break"}},
        {"connector page",
         [](ConfigImage& d) { d.connector_page[7] = 99; },
         ComparedSettings::read_back,
         {"コネクター番号割り付け No.8: 008 -> 100"}},
        {"hold time",
         [](ConfigImage& d) { d.alarm_hold_time = "045"; },
         ComparedSettings::read_back,
         {"アラームの設定 保持時間: 010 -> 045"}},
        {"colour, not read back",
         [](ConfigImage& d) { d.char_colour[3] = 2; },
         ComparedSettings::read_back,
         {}},
        {"colour in a file",
         [](ConfigImage& d) { d.char_colour[3] = 2; },
         ComparedSettings::settings_file,
         {"文字色 002B: 7 -> 2"}},
        {"video-loss background in a file",
         [](ConfigImage& d) { d.video_loss_background = 1; },
         ComparedSettings::settings_file,
         {"その他 ビデオロス背景色: Normal -> Blue"}},
        {"display page is in neither",
         [](ConfigImage& d) { d.display_page = 9; },
         ComparedSettings::settings_file,
         {}},
        {"page mode: the labels follow the program's mode",
         [](ConfigImage& d) {
             // The device goes to 1-line mode while the program stays in 2-line mode. The label
             // below is still 002T, so it follows the program; in 1-line mode a slot is a page of
             // its own and has no T or B.
             d.page_mode = 0;
             d.title_position[2] = 0;
         },
         ComparedSettings::read_back,
         {"その他 ページ モード: Line 2 -> Line 1", "タイトル表示位置 002T: 下 -> 上"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto program = defaults();
        // Set before the copy, so that both sides start in 2-line mode and the mode itself is no
        // difference.
        program->page_mode = 1;
        const auto device = std::make_unique<ConfigImage>(*program);
        c.change(*device);
        std::vector<std::string> lines;
        for (const SettingDifference& d : compare_settings(*program, *device, c.scope))
            lines.push_back(difference_line(d));
        EXPECT_EQ(lines, c.lines);
        // Taking must cover the same settings as comparing: one that is compared but not taken
        // would still show in the second call.
        take_settings(*program, *device, c.scope);
        EXPECT_TRUE(compare_settings(*program, *device, c.scope).empty());
    }
}

TEST(CompareSettings, PasAndOffAgreeAcrossPageModesAndHoldTimesAsNumbers)
{
    const auto program = defaults();
    const auto device = defaults();
    // The mode is a setting too, which accounts for the second expected line.
    device->page_mode = 1;
    program->schedule_page[2][3] = 256;  // PAS in 1-line mode
    device->schedule_page[2][3] = 128;   // PAS in 2-line mode
    program->power_on_page = 256;
    device->power_on_page = 128;
    // The device holds the default "010". Both are ten, so no line is expected.
    program->alarm_hold_time = "10";
    program->schedule_page[0][0] = 128;  // page 129 of 1-line mode ...
    device->schedule_page[0][0] = 256;   // ... held as 256 in 2-line mode
    // The device's entry keeps its default, off, which is shown as ---, while the program's 128 is
    // shown as 129.
    program->schedule_page[0][1] = 128;  // page 129 against off: they differ
    std::vector<std::string> lines;
    for (const SettingDifference& d : compare_settings(*program, *device, ComparedSettings::read_back))
        lines.push_back(difference_line(d));
    EXPECT_EQ(lines, (std::vector<std::string>{"スケジュール 日 01 パターン番号 02: 01:00 129 -> 01:00 ---",
                                               "その他 ページ モード: Line 1 -> Line 2"}));
}

struct DeviceTermsCase {
    const char* name;
    std::function<void(ConfigImage&)> program;  // what the program holds
    std::function<void(ConfigImage&)> device;   // what a read of the device gives
    std::vector<std::string> lines;             // empty: the device keeps what a send writes
};

// Each value is compared as the device keeps it after the send: what the send writes the same
// way is never a difference, and what the send refuses or changes is one.
TEST(CompareSettings, ValuesCompareAsTheDeviceKeepsThem)
{
    // The rows show where the stored and the kept value part. 150 goes out as 99, so a device
    // holding 99 agrees. "10" agrees with "010", but "02" against "002" is reported because the
    // send refuses it. A refused title is not a difference by itself: "AB" on both sides is equal,
    // while \xFA\x4A against an empty title is reported with the program's raw bytes.
    const std::vector<DeviceTermsCase> cases{
        {"IBM form of a kanji against the NEC form read back",
         [](ConfigImage& p) { p.page_title[0] = "\xFA\x5C\x82\x60"; },
         [](ConfigImage& d) { d.page_title[0] = "\xED\x40\x82\x60"; },
         {}},
        {"trailing full-width spaces, which the device drops",
         [](ConfigImage& p) { p.page_title[1] = "\x82\x60\x81\x40\x81\x40"; },
         [](ConfigImage& d) { d.page_title[1] = "\x82\x60"; },
         {}},
        {"a glyph pair is kept as its device code",
         [](ConfigImage& p) { p.page_title[2] = std::string("\x10\x20\x82\x60", 4); },
         [](ConfigImage& d) { d.page_title[2] = std::string("\x10\x20\x82\x60", 4); },
         {}},
        {"an IBM symbol without a twin is refused by the send",
         [](ConfigImage& p) { p.page_title[0] = "\xFA\x4A"; },
         [](ConfigImage&) {},
         {"タイトルの設定 001: \"\xFA\x4A\" -> \"\""}},
        {"a half-width title the send refuses",
         [](ConfigImage& p) { p.page_title[0] = "AB"; },
         [](ConfigImage& d) { d.page_title[0] = "AB"; },
         {}},
        {"a different kanji",
         [](ConfigImage& p) { p.page_title[0] = "\x88\x9F"; },
         [](ConfigImage& d) { d.page_title[0] = "\x88\xA0"; },
         {"タイトルの設定 001: \"\x88\x9F\" -> \"\x88\xA0\""}},
        {"hold time digits with a trailing letter",
         [](ConfigImage& p) { p.alarm_hold_time = "10s"; },
         [](ConfigImage& d) { d.alarm_hold_time = "010"; },
         {}},
        {"hold time of two digits",
         [](ConfigImage& p) { p.alarm_hold_time = "10"; },
         [](ConfigImage& d) { d.alarm_hold_time = "010"; },
         {}},
        {"hold time the send refuses",
         [](ConfigImage& p) { p.alarm_hold_time = "02"; },
         [](ConfigImage& d) { d.alarm_hold_time = "002"; },
         {"アラームの設定 保持時間: 02 -> 002"}},
        {"a switching time above two digits goes out as 99",
         [](ConfigImage& p) { p.auto_switch_time[4] = 150; },
         [](ConfigImage& d) { d.auto_switch_time[4] = 99; },
         {}},
        {"a font size without a letter goes out as small",
         [](ConfigImage& p) { p.font_size_top = 7; },
         [](ConfigImage& d) { d.font_size_top = 0; },
         {}},
        {"a real switching time difference",
         [](ConfigImage& p) { p.auto_switch_time[4] = 15; },
         [](ConfigImage& d) { d.auto_switch_time[4] = 16; },
         {"自動切換えの設定 ページ 005: 15 -> 16"}},
        {"colours are not sent: the stored value counts",
         [](ConfigImage& p) { p.char_colour[0] = 12; },
         [](ConfigImage& d) { d.char_colour[0] = 9; },
         {"文字色 001: 12 -> 9"}},
    };
    for (const DeviceTermsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides stay in the default 1-line mode, so slot 0 is labelled 001 without T or B.
        const auto program = defaults();
        const auto device = defaults();
        c.program(*program);
        c.device(*device);
        std::vector<std::string> lines;
        // settings_file is needed for the colour row, which would give no line under read_back.
        for (const SettingDifference& d :
             compare_settings(*program, *device, ComparedSettings::settings_file))
            lines.push_back(difference_line(d));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(CompareSettings, TitlesAreMarkedForConversion)
{
    const auto program = defaults();
    const auto device = defaults();
    device->page_title[0] = "\x83\x65";  // Shift-JIS
    const std::vector<SettingDifference> found = compare_settings(*program, *device,
                                                                  ComparedSettings::read_back);
    // Stops the test on a wrong count, since the checks below need found[0] to exist.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].is_title);
    EXPECT_EQ(found[0].setting, "タイトルの設定 001");
    // The value keeps its Shift-JIS bytes, so a caller has to look at is_title and convert them
    // before showing them beside the label.
    EXPECT_EQ(found[0].device_value, "\x83\x65");
}

}  // namespace
}  // namespace tqz
