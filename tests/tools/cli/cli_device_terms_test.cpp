// Comparing with a device in the device's terms: a value the device keeps exactly as it was
// sent is never a difference, however the program holds it.
#include <gtest/gtest.h>

#include "cli_harness.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

// Rich settings held the way an operator's file may hold them: an IBM-extension kanji in its
// 0xFA40.. form (the device keeps the 0xED40.. twin), a title with trailing full-width spaces
// (the device keeps it without), a hold time of "10s" (sent as 010). The simulator is told to
// keep its old title of line 5: that is the one difference, both after the send and in a later
// comparison.
TEST(DeviceTerms, CompareListsOnlyWhatTheDeviceWasToldToKeep)
{
    TempDir dir;
    const fs::path sent = dir.file("rich.dat");
    ConfigImage image = rich_settings();
    image.page_title[2] = "\x93\xFC\x8C\xFB\xFA\x5C\x82\x60\x82\x61\x82\x62";  // 入口 + IBM form
    image.page_title[1] += "\x81\x40\x81\x40";
    image.page_title[4] = "\x8E\xF3\x95\x74";  // 受付
    image.alarm_hold_time = "10s";
    save_settings(image, sent);
    auto sim = SimProcess::listening({"--ignore-set", "CA005"});
    ASSERT_NE(sim->port(), 0) << sim->error_output();
    const QStringList link{"--tcp", "127.0.0.1:" + QString::number(sim->port()), "--period", "0"};
    const std::string kept = "タイトルの設定 003T: \"受付\" -> \"\"";

    CliResult result = run_cli(QStringList(link) << "--verify"
                                                 << "send-all" << q(sent));
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.out, kept + "\n");

    result = run_cli(QStringList(link) << "diff" << q(sent));
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.out, kept + "\n");
}

}  // namespace
}  // namespace tqz::test
