#include "core/link/device_push_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/link/bulk_steps.h"
#include "core/model/config_image.h"
#include "support/fake_link_io.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kSendAllCommands = 306;

// The program's state in the server role with devices in slots 1..3, the selected one 2.
struct Program {
    Program()
    {
        reset_link_state(link);
        reset_config_image(image, link);
        link.interface_kind = 1;
        link.client_server = 1;
        for (int slot = 1; slot <= 3; ++slot) {
            link.clients[static_cast<std::size_t>(slot)].in_use = true;
            link.clients[static_cast<std::size_t>(slot)].address = "10.0.0." + std::to_string(slot);
        }
        link.select_number = 2;
        link.tcp_connected = 1;
    }
    ConfigImage image;
    LinkState link;
};

// Answers "GO" to every command the run has sent and not had answered yet.
void answer_all(DevicePushRun& run, test::FakeLinkIo& io, std::size_t& answered, Clock::time_point now)
{
    while (!run.ended() && answered < io.tcp_commands.size()) {
        ++answered;
        run.received("GO\r\n", now);
    }
}

// Fast: each step goes as soon as the reply before it came, in any number of pieces, to the
// run's own slot; the program's link state is left alone.
TEST(DevicePushRun, FastRunSendsEachStepAfterTheReplyBeforeIt)
{
    Program program;
    test::FakeLinkIo io;
    DevicePushRun run(program.image, program.link, 3, io, nullptr, {true, 0, false});
    const Clock::time_point t0 = Clock::now();
    run.start(t0);
    ASSERT_EQ(io.tcp_commands.size(), 1u);
    EXPECT_EQ(io.tcp_commands[0].substr(0, 5), "CA001");
    run.received("G", t0);  // half a reply: nothing goes yet
    EXPECT_EQ(io.tcp_commands.size(), 1u);
    run.received("O\r\n", t0);
    EXPECT_EQ(io.tcp_commands.size(), 2u);
    std::size_t answered = 1;
    answer_all(run, io, answered, t0);
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.end().how, DevicePushEnd::How::done);
    EXPECT_EQ(run.end().step, kSendAllSteps);
    EXPECT_EQ(io.tcp_commands.size(), kSendAllCommands);
    EXPECT_EQ(io.tcp_commands.back().substr(0, 3), "IDP");
    EXPECT_EQ(io.tcp_slots, std::vector<int>(kSendAllCommands, 3));
    EXPECT_EQ(program.link.select_number, 2);
    EXPECT_EQ(program.link.bulk_busy, 0);
    EXPECT_TRUE(program.link.owed.empty());
}

// Paced: the next step waits for the run's own period after the step before, however early
// the reply came.
TEST(DevicePushRun, PacedRunKeepsItsPeriod)
{
    Program program;
    test::FakeLinkIo io;
    DevicePushRun run(program.image, program.link, 1, io, nullptr, {false, 300, false});
    const Clock::time_point t0 = Clock::now();
    run.start(t0);
    run.received("GO\r\n", t0 + milliseconds(10));
    EXPECT_EQ(io.tcp_commands.size(), 1u);
    EXPECT_EQ(run.wake_at(), t0 + milliseconds(300));
    run.advance(t0 + milliseconds(299));
    EXPECT_EQ(io.tcp_commands.size(), 1u);
    run.advance(t0 + milliseconds(300));
    EXPECT_EQ(io.tcp_commands.size(), 2u);
    EXPECT_EQ(io.tcp_commands[1].substr(0, 5), "CA002");
}

// How a device's run ends when something goes wrong: where (the step) and why.
TEST(DevicePushRun, FailuresEndTheRunWithWhereAndWhy)
{
    struct Case {
        const char* name;
        int fail_at;        // the command answered otherwise
        const char* reply;  // nullptr: the reply never comes; "": the device closes
        DevicePushEnd::How how;
        int step;
        std::string cause;
    };
    const Case cases[] = {
        {"error reply", 3, "E3\r\n", DevicePushEnd::How::stopped, 3, "E3"},
        {"no reply by the deadline", 2, nullptr, DevicePushEnd::How::stopped, 2, "Answer が､きません"},
        {"device closes", 4, "", DevicePushEnd::How::stopped, 4, std::string(kDeviceClosed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        test::FakeLinkIo io;
        DevicePushRun run(program.image, program.link, 2, io, nullptr, {true, 0, false});
        const Clock::time_point t0 = Clock::now();
        run.start(t0);
        for (int command = 1; command < c.fail_at; ++command)
            run.received("GO\r\n", t0);
        ASSERT_EQ(io.tcp_commands.size(), static_cast<std::size_t>(c.fail_at));
        if (c.reply == nullptr) {
            run.advance(t0 + milliseconds(100));
            EXPECT_FALSE(run.ended());
            ASSERT_TRUE(run.wake_at());
            run.advance(*run.wake_at());  // the reply's deadline
        } else if (*c.reply == '\0') {
            run.closed(t0);
        } else {
            run.received(c.reply, t0);
        }
        ASSERT_TRUE(run.ended());
        EXPECT_EQ(run.end().how, c.how);
        EXPECT_EQ(run.end().step, c.step);
        EXPECT_EQ(run.end().cause, c.cause);
        EXPECT_EQ(io.tcp_commands.size(), static_cast<std::size_t>(c.fail_at));
        EXPECT_EQ(program.link.reply_error, 0);
    }
}

// 中止 ends the run only after the reply it waits for, and sends nothing more.
TEST(DevicePushRun, AbortEndsAfterTheOwedReply)
{
    Program program;
    test::FakeLinkIo io;
    DevicePushRun run(program.image, program.link, 1, io, nullptr, {true, 0, false});
    const Clock::time_point t0 = Clock::now();
    run.start(t0);
    run.received("GO\r\n", t0);
    run.abort(t0);
    EXPECT_FALSE(run.ended());
    run.received("GO\r\n", t0);
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.end().how, DevicePushEnd::How::aborted);
    EXPECT_EQ(run.end().step, 2);
    EXPECT_EQ(io.tcp_commands.size(), 2u);
}

// The backup before the send: "REMA" names the device, then the reads of every setting go
// one after the other; a backup read that stops ends the run with nothing sent and no file,
// and 中止 in it ends the run after the reply it waits for.
TEST(DevicePushRun, BackupReadComesFirstAndAStopSendsNothing)
{
    std::string title = "CA001";
    for (int i = 0; i < 28; ++i)
        title += "2121";  // 28 full-width spaces
    title += "\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> replies;  // in order; the run waits after the last one
        bool abort;                        // 中止 before the last reply
        bool overdue;                      // the reply after the last never comes
        DevicePushEnd::How how;
        int step;
        std::string cause;
    };
    const Case cases[] = {
        {"error reply to a read",
         {"EMA02-00-00-00-0B-01\r\n", title, "E1\r\n"},
         false,
         false,
         DevicePushEnd::How::stopped,
         3,
         "E1"},
        {"no answer to REMA", {}, false, true, DevicePushEnd::How::stopped, 1, "Answer が､きません"},
        {"abort", {"EMA02-00-00-00-0B-01\r\n", title}, true, false, DevicePushEnd::How::aborted, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Program program;
        test::FakeLinkIo io;
        DevicePushRun run(program.image, program.link, 2, io, nullptr, {true, 0, false}, {dir.path(), {}});
        const Clock::time_point t0 = Clock::now();
        run.start(t0);
        ASSERT_EQ(io.tcp_commands, std::vector<std::string>{"REMA\r\n"});
        for (std::size_t i = 0; i < c.replies.size(); ++i) {
            if (c.abort && i + 1 == c.replies.size())
                run.abort(t0);
            EXPECT_FALSE(run.ended());
            run.received(c.replies[i], t0);
        }
        if (c.overdue) {
            ASSERT_TRUE(run.wake_at());
            run.advance(*run.wake_at());
        }
        ASSERT_TRUE(run.ended());
        const std::vector<std::string> reads{"REMA\r\n", "RCA001\r\n", "RCA002\r\n"};
        EXPECT_EQ(io.tcp_commands, std::vector<std::string>(reads.begin(), reads.begin() + c.step));
        EXPECT_EQ(io.tcp_slots, std::vector<int>(static_cast<std::size_t>(c.step), 2));
        EXPECT_EQ(run.end().how, c.how);
        EXPECT_TRUE(run.end().backing_up);
        EXPECT_EQ(run.end().step, c.step);
        EXPECT_EQ(run.end().cause, c.cause);
        EXPECT_TRUE(run.end().backup_file.empty());
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        // The program's settings are not where the reads went.
        EXPECT_EQ(program.image.page_title[0], ConfigImage{}.page_title[0]);
        EXPECT_EQ(program.link.bulk_busy, 0);
    }
}

}  // namespace
}  // namespace tqz
