// How long the core takes for a whole read-all reply stream and a whole send-all run, with a
// transport that only counts bytes. The wire needs about 12 s for the same bytes at 38400 baud.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/link/link_trace.h"
#include "core/link/reply_dispatch.h"
#include "core/model/field_encoding.h"

namespace {

using namespace tqz;

// Both write paths end in a counter and no reply comes back, so the timings hold the core's own
// work and no waiting on a port or socket.
class CountingIo : public LinkIo {
public:
    void serial_write(std::string_view frame) override { bytes += frame.size(); }
    bool tcp_write(const LinkState&, std::string_view command) override
    {
        bytes += command.size();
        return true;
    }
    long tcp_receive(const LinkState&, char*, std::size_t, std::chrono::steady_clock::time_point) override
    {
        return -1;
    }
    // Grows over all iterations of one benchmark call without a reset, so a per-run figure needs a
    // division by the iteration count.
    std::size_t bytes = 0;
};

// Answers at once, so that no run stops for a user. Message boxes are counted because a refused
// reply shows itself that way; questions get Yes and leave the count alone.
class SilentPrompter : public Prompter {
public:
    void message(std::string_view, std::string_view, BoxIcon, bool) override { ++boxes; }
    bool ask(std::string_view, std::string_view) override { return true; }
    int boxes = 0;
};

// The replies a device sends to the 306 read-all commands, built from a rich image.
std::vector<std::string> read_all_replies()
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    for (int page = 0; page < kTitleLines; ++page)
        image.page_title[static_cast<std::size_t>(page)] = "\x82\x60\x82\x61\x88\x9F\xEA\xA4";
    std::vector<std::string> replies;
    // The command encoders can supply the replies because a device reports a value in the form of
    // the command that sets it. The dereference relies on every page and day of this image being
    // encodable.
    for (int page = 0; page < kTitleLines; ++page)
        replies.push_back(*encode_title_command(image, page));
    for (int day = 0; day < kScheduleDays; ++day)
        replies.push_back(*schedule_day_command(image, day));
    // These 19 replies complete the set: with 256 titles, a total of 306 leaves 31 for the
    // schedule days. Two of them are built from the image, the rest are fixed text.
    const std::vector<std::string> singles = {"ACA001002003004005006007008\r\n",
                                              "ADON\r\n",
                                              "ADT010\r\n",
                                              "AMI\r\n",
                                              "APM\r\n",
                                              "ARON\r\n",
                                              "CFSTM\r\n",
                                              "CFSBM\r\n",
                                              "CIA\r\n",
                                              "IDOB100\r\n",
                                              "IDOT004\r\n",
                                              all_title_positions_command(image),
                                              "IDPM1\r\n",
                                              all_auto_switch_times_command(image),
                                              "POSP001\r\n",
                                              "RMBIN\r\n",
                                              "TSDOF\r\n",
                                              "TSDR1\r\n",
                                              "TSDSS\r\n"};
    replies.insert(replies.end(), singles.begin(), singles.end());
    return replies;
}

void BM_DispatchReadAllReplies(benchmark::State& state)
{
    // Built before the loop, so that encoding the replies is not timed.
    const std::vector<std::string> replies = read_all_replies();
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    CountingIo io;
    SilentPrompter prompter;
    Session session{image, link, io, prompter};
    // Marks a bulk run as under way, as when these replies arrive during a read-all; it is set
    // once for the whole measurement.
    link.bulk_busy = 1;
    for (auto _ : state) {
        for (const std::string& reply : replies)
            benchmark::DoNotOptimize(dispatch_serial_reply(session, reply));
    }
    state.counters["replies"] = static_cast<double>(replies.size());
    // A refusal could be quicker than a real dispatch, so one box in any pass turns the result
    // into an error instead of a misleading time.
    if (prompter.boxes != 0)
        state.SkipWithError("a reply was refused");
}
BENCHMARK(BM_DispatchReadAllReplies)->Unit(benchmark::kMicrosecond);

void BM_BuildSendAllCommands(benchmark::State& state)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    for (int page = 0; page < kTitleLines; ++page)
        image.page_title[static_cast<std::size_t>(page)] = "\x82\x60\x82\x61\x88\x9F\xEA\xA4";
    CountingIo io;
    SilentPrompter prompter;
    Session session{image, link, io, prompter};
    for (auto _ : state) {
        // Steps count from 1 up to and including kSendAllSteps, and run back to back without the
        // tool's period between them.
        for (int step = 1; step <= kSendAllSteps; ++step)
            benchmark::DoNotOptimize(perform_send_all_step(session, step));
    }
    // The byte count covers the whole loop: 4,000,000 bytes over 1,000 iterations would show as
    // 4,000 a run.
    state.counters["bytes_per_run"] = static_cast<double>(io.bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildSendAllCommands)->Unit(benchmark::kMicrosecond);

// A send-all run with the trace on, as the tool has it (every line handed on at once): the
// same run as above plus one trace line per command and one per reply (the "GO"); the
// difference to BM_BuildSendAllCommands is what the trace adds to a fast run.
void BM_SendAllWithTrace(benchmark::State& state)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    for (int page = 0; page < kTitleLines; ++page)
        image.page_title[static_cast<std::size_t>(page)] = "\x82\x60\x82\x61\x88\x9F\xEA\xA4";
    CountingIo io;
    SilentPrompter prompter;
    LinkTrace trace(1);
    std::size_t traced = 0;
    // The sink just adds up lengths, so the cost measured is that of making and handing on the
    // lines, not of writing or showing them.
    trace.set_on_line([&traced](const std::string& line) { traced += line.size(); });
    // Hands the Shift-JIS bytes on unconverted, which keeps a character conversion out of the
    // figure.
    trace.set_title_text([](std::string_view sjis) { return std::string(sjis); });
    Session session{image, link, io, prompter, &trace};
    for (auto _ : state) {
        for (int step = 1; step <= kSendAllSteps; ++step) {
            benchmark::DoNotOptimize(perform_send_all_step(session, step));
            // The transport delivers no replies, so the acknowledgement of each step is put into
            // the trace by hand.
            trace.record(link, TraceDirection::received, "GO\r\n");
        }
    }
    state.counters["trace_bytes_per_run"] = static_cast<double>(traced) /
                                            static_cast<double>(state.iterations());
}
BENCHMARK(BM_SendAllWithTrace)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
