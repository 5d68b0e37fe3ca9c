#include "core/glyphs/glyph_transfer.h"

#include <gtest/gtest.h>

#include "core/glyphs/glyph_list_file.h"
#include "core/link/command_link.h"
#include "core/link/reply_dispatch.h"
#include "support/fake_link_io.h"

namespace tqz {
namespace {

class GlyphTransfer : public ::testing::Test, protected test::SessionFixture {};

TEST(GlyphDeviceCodes, RowBoundaries)
{
    struct Case {
        GlyphSize size;
        int number;
        std::uint16_t code;
    };
    for (const Case& c : std::vector<Case>{{GlyphSize::large, 1, 0xA365},
                                           {GlyphSize::medium, 26, 0xA37E},
                                           {GlyphSize::small, 27, 0xA421},
                                           {GlyphSize::large, 70, 0xA44C},
                                           {GlyphSize::medium, 120, 0xA47E},
                                           {GlyphSize::small, 121, 0xA521},
                                           {GlyphSize::medium, 160, 0xA548},
                                           {GlyphSize::small, 214, 0xA57E},
                                           {GlyphSize::small, 215, 0xA621},
                                           {GlyphSize::small, 256, 0xA64A}})
        EXPECT_EQ(glyph_device_code(c.size, c.number - 1), c.code) << c.number;
}

TEST(GlyphCommands, RegisterAndReadLayouts)
{
    const std::string zeros(576, '0');
    const std::string reg = register_glyph_command(GlyphSize::large, 6, zeros);
    EXPECT_EQ(reg.size(), 584u);
    EXPECT_EQ(reg.substr(0, 6), "GRL007");
    EXPECT_EQ(reg.substr(582), "\r\n");
    EXPECT_EQ(register_glyph_command(GlyphSize::medium, 0, std::string(256, 'F')).size(), 264u);
    EXPECT_EQ(register_glyph_command(GlyphSize::small, 255, std::string(144, 'F')).substr(0, 6), "GRS256");
    EXPECT_EQ(read_glyph_command(GlyphSize::large, 0x2121), "RFBML2121\r\n");
    EXPECT_EQ(read_glyph_command(GlyphSize::large, *glyph_device_code(GlyphSize::large, 26)),
              "RFBMLA421\r\n");
    EXPECT_EQ(read_glyph_command(GlyphSize::small, *glyph_device_code(GlyphSize::small, 255)),
              "RFBMSA64A\r\n");
}

// The reply a device sends for a read is what decode_glyph_reply takes, for every size.
TEST_F(GlyphTransfer, GlyphReplyIsReadBackByTheDecoder)
{
    for (const GlyphSize size : kGlyphSizes) {
        const GlyphGeometry& g = glyph_geometry(size);
        std::string digits(static_cast<std::size_t>(g.digits), '0');
        for (std::size_t i = 0; i < digits.size(); ++i)
            digits[i] = "0123456789ABCDEF"[i % 16];
        const std::string reply = glyph_reply(size, *glyph_device_code(size, 2), digits);
        EXPECT_EQ(reply.size(), 8 + digits.size() + 2);
        EXPECT_EQ(reply.substr(0, 8), std::string("FBM") + g.letter + "A367");  // registration 3
        image.glyph_index = 2;
        ASSERT_EQ(read_glyph_by_number(session, size), GlyphReadResult::sent);
        ASSERT_EQ(decode_glyph_reply(image, link, size, reply), GlyphReplyResult::stored) << g.letter;
        const std::span<const char> slot = glyph_slot(image, size, 2);
        EXPECT_EQ(std::string(slot.begin(), slot.end()), digits);
    }
}

TEST(GlyphCommands, SampleCharacterCodes)
{
    EXPECT_EQ(sample_char_code(""), 0x2121);
    EXPECT_EQ(sample_char_code("\x82\x60"), 0x2341);
    EXPECT_EQ(sample_char_code("\xFA\x5C"), 0x7921);  // IBM kanji via its twin
    EXPECT_EQ(sample_char_code("\xF0\x40"), 0x2121);  // no JIS code
    EXPECT_EQ(sample_char_code("A"), 0x2121);
}

TEST_F(GlyphTransfer, ReadByNumberHoldsOneRequestAtATime)
{
    image.glyph_index = 26;
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::busy);
    EXPECT_EQ(io.serial_frames, std::vector<std::string>{"RFBMLA421\r\n"});
    dispatch_serial_reply(session, "GO\r\n");  // no answer to a read: the request stays
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::busy);
    dispatch_serial_reply(session, "E3\r\n");  // the device's refusal frees it
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);

    link.interface_kind = 1;
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::link_not_ready);
    EXPECT_EQ(prompter.boxes.back().icon, BoxIcon::error);
}

TEST_F(GlyphTransfer, ShortOrForeignGlyphRepliesStoreNothing)
{
    image.glyph_index = 69;
    const std::string good = "FBMLA44C" + std::string(576, 'A') + "\r\n";  // registration 70
    std::string bad = good;
    bad[100] = 'G';
    for (const std::string& refused : {good.substr(0, 500), bad}) {
        ASSERT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);
        EXPECT_EQ(decode_glyph_reply(image, link, GlyphSize::large, refused), GlyphReplyResult::malformed);
        EXPECT_EQ(link.glyph_transfer_busy, 0);
    }
    EXPECT_EQ(image.glyphs_large[69][0], '0');
    EXPECT_FALSE(glyphs_unsaved(image, GlyphSize::large));
    image.glyph_index = 70;  // no such large registration: nothing is asked for
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::busy);
    image.glyph_index = 69;
    ASSERT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);
    EXPECT_EQ(decode_glyph_reply(image, link, GlyphSize::large, good), GlyphReplyResult::stored);
    EXPECT_EQ(image.glyphs_large[69][575], 'A');
    EXPECT_EQ(image.glyphs_large[69][576], '0');  // trailing positions untouched
    EXPECT_TRUE(glyphs_unsaved(image, GlyphSize::large));
}

// Each request remembers its size, registration and code. A reply is stored only in the
// registration that was asked for, and only while the request is still outstanding.
TEST_F(GlyphTransfer, AReplyLandsOnlyInTheRegistrationAskedFor)
{
    const std::string glyph(256, '5');
    image.glyph_index = 4;
    ASSERT_EQ(read_glyph_by_number(session, GlyphSize::medium), GlyphReadResult::sent);
    image.glyph_index = 9;  // the editor's number combo moved on meanwhile
    image.glyph_work.fill('1');
    EXPECT_EQ(dispatch_serial_reply(session, glyph_reply(GlyphSize::medium, 0xA369, glyph)).kind,
              ReplyKind::glyph);
    EXPECT_EQ(image.glyphs_medium[4][0], '5');
    EXPECT_EQ(image.glyphs_medium[9][0], '0');
    EXPECT_EQ(image.glyph_work[0], '1');  // the editor shows another registration now

    // A reply of another size answers no read of this one: refused, the request stays. The
    // same reply again carries another code than the one asked for: a failed read, said so.
    image.glyph_index = 6;
    ASSERT_EQ(read_glyph_by_number(session, GlyphSize::medium), GlyphReadResult::sent);
    EXPECT_EQ(
        dispatch_serial_reply(session, glyph_reply(GlyphSize::small, 0xA36B, std::string(144, '5'))).kind,
        ReplyKind::unasked);
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::medium), GlyphReadResult::busy);
    EXPECT_EQ(dispatch_serial_reply(session, glyph_reply(GlyphSize::medium, 0xA369, glyph)).kind,
              ReplyKind::glyph_not_asked);
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"Reply Error\nreply does not answer RFBMMA36B",
                                        "Reply Error\nglyph of another character code: No.7"}));
    prompter.clear();
    ASSERT_EQ(read_glyph_by_number(session, GlyphSize::medium), GlyphReadResult::sent);
    // The editor closes before the reply comes: the late reply lands nowhere.
    end_glyph_transfers(link);
    EXPECT_EQ(dispatch_serial_reply(session, glyph_reply(GlyphSize::medium, 0xA36B, glyph)).kind,
              ReplyKind::glyph_not_asked);
    EXPECT_EQ(image.glyphs_medium[6][0], '0');
    EXPECT_EQ(image.glyphs_small[6][0], '0');
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(GlyphTransfer, ASampleReplyLandsInTheRegistrationShown)
{
    image.glyph_index = 2;
    ASSERT_EQ(read_sample_glyph(session, GlyphSize::small, "\x82\x60"), GlyphReadResult::sent);
    EXPECT_EQ(io.serial_frames.back(), "RFBMS2341\r\n");
    EXPECT_EQ(
        dispatch_serial_reply(session, glyph_reply(GlyphSize::small, 0x2341, std::string(144, 'C'))).kind,
        ReplyKind::glyph);
    EXPECT_EQ(image.glyphs_small[2][143], 'C');
    EXPECT_EQ(image.glyph_work[143], 'C');
}

// A device that never answers: the time-out (or a TCP receive that gives up) frees the
// transfer, so that the operator can ask again.
TEST_F(GlyphTransfer, AnUnansweredReadEndsItsBusyState)
{
    image.glyph_index = 0;
    ASSERT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);
    for (int tick = 0; tick < 26; ++tick)
        check_reply_timeout(session);
    EXPECT_EQ(link.glyph_transfer_busy, 1);
    check_reply_timeout(session);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"No Connect"});
    EXPECT_EQ(link.glyph_transfer_busy, 0);
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);

    link.interface_kind = 1;
    link.tcp_connected = 1;
    end_glyph_transfers(link);
    io.tcp_replies = {std::nullopt};
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);
    EXPECT_EQ(prompter.texts().back(), "Answer が､きません");
    EXPECT_EQ(link.glyph_transfer_busy, 0);
    io.tcp_write_fails = true;
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);
    EXPECT_EQ(prompter.texts().back(), "Socket 送信");
    EXPECT_EQ(link.glyph_transfer_busy, 0);
}

TEST_F(GlyphTransfer, NoReadGoesToTheBroadcastAddress)
{
    link.rs_control = 1;
    link.target_address = kBroadcastAddress;
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::no_answer);
    EXPECT_EQ(read_sample_glyph(session, GlyphSize::large, ""), GlyphReadResult::no_answer);
    EXPECT_EQ(start_glyph_bulk(session, GlyphSize::large, GlyphBulkMode::read_all),
              GlyphBulkStart::no_answer);
    EXPECT_TRUE(io.serial_frames.empty());
    ASSERT_EQ(prompter.boxes.size(), 3u);
    for (const test::RecordedBox& box : prompter.boxes) {
        EXPECT_EQ(box.icon, BoxIcon::warning);
        EXPECT_EQ(box.text, kBroadcastReadRefused);
    }
    EXPECT_EQ(link.glyph_transfer_busy, 0);
    EXPECT_EQ(link.glyph_bulk, 0);
    // Registering reaches every unit: that stays.
    EXPECT_EQ(start_glyph_bulk(session, GlyphSize::large, GlyphBulkMode::register_all),
              GlyphBulkStart::started);
    link.target_address = 5;
    end_glyph_transfers(link);
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);
}

// The answer a device gives to the last request of the fake link.
std::string device_answer(const std::string& request, char digit)
{
    const GlyphSize size = request[4] == 'L'   ? GlyphSize::large
                           : request[4] == 'M' ? GlyphSize::medium
                                               : GlyphSize::small;
    const auto code = static_cast<std::uint16_t>(std::stoul(request.substr(5, 4), nullptr, 16));
    return glyph_reply(size, code, std::string(static_cast<std::size_t>(glyph_geometry(size).digits), digit));
}

TEST_F(GlyphTransfer, ReadAllAdvancesOnlyWithReplies)
{
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::large, GlyphBulkMode::read_all), GlyphBulkStart::started);
    EXPECT_TRUE(prompter.boxes.empty());  // the read run asks nothing
    int ticks = 0;
    GlyphBulkTick tick;
    do {
        tick = glyph_bulk_tick(session, GlyphSize::large);
        ++ticks;
        if (!tick.finished) {
            EXPECT_EQ(tick.reached, image.glyph_index);  // the bar follows the registrations
        }
        if (ticks >= 3 && ticks < 8)
            continue;  // one request goes unanswered for a while: nothing new is sent
        if (link.glyph_transfer_busy)
            dispatch_serial_reply(session, device_answer(io.serial_frames.back(), ticks % 2 ? 'F' : '1'));
    } while (!tick.finished && ticks < 200);
    EXPECT_TRUE(tick.finished);
    EXPECT_EQ(tick.reached, 0);
    EXPECT_EQ(io.serial_frames.size(), 70u);
    EXPECT_EQ(io.serial_frames[69], "RFBMLA44C\r\n");
    EXPECT_EQ(ticks, 76);  // 70 requests, five silent ticks, the finishing tick
    EXPECT_EQ(image.glyph_index, 0);
    EXPECT_EQ(link.glyph_bulk, 0);
    EXPECT_EQ(link.ack_received, 0);
    EXPECT_TRUE(prompter.boxes.empty());
}

// What a device may do instead of sending the glyph asked for. The read-all run asks for that
// registration once more; when that fails too it stops with a box naming the registration,
// instead of asking for it again without end.
struct ReadFailureCase {
    const char* name;
    std::optional<std::string> reply;     // nullopt: no answer, the time-out ends the request
    std::vector<std::string> link_boxes;  // what the link says about each failed request
};

class GlyphReadAllFailure : public GlyphTransfer, public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(GlyphReadAllFailure, RetriesTheRegistrationOnceThenStops)
{
    const ReadFailureCase& c = GetParam();
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::medium, GlyphBulkMode::read_all), GlyphBulkStart::started);
    // Registrations 1 and 2 come; registration 3 never does.
    GlyphBulkTick tick;
    for (int ticks = 0; ticks < 40 && !tick.stopped && !tick.finished; ++ticks) {
        tick = glyph_bulk_tick(session, GlyphSize::medium);
        if (!link.glyph_transfer_busy)
            continue;
        if (image.glyph_index < 2)
            dispatch_serial_reply(session, device_answer(io.serial_frames.back(), '9'));
        else if (c.reply)
            dispatch_serial_reply(session, *c.reply);
        else
            for (int t = 0; t < 27; ++t)
                check_reply_timeout(session);
    }
    ASSERT_TRUE(tick.stopped);
    EXPECT_FALSE(tick.finished);
    EXPECT_EQ(io.serial_frames,
              (std::vector<std::string>{"RFBMMA365\r\n", "RFBMMA366\r\n", "RFBMMA367\r\n", "RFBMMA367\r\n"}));
    std::vector<std::string> boxes = c.link_boxes;
    boxes.insert(boxes.end(), c.link_boxes.begin(), c.link_boxes.end());
    boxes.push_back("No.3 のリードに失敗しました。リードを中止します。");
    EXPECT_EQ(prompter.texts(), boxes);
    EXPECT_EQ(link.glyph_bulk, 0);
    EXPECT_EQ(link.glyph_transfer_busy, 0);
    EXPECT_EQ(image.glyph_index, 2);  // where the run had got to
    EXPECT_EQ(image.glyphs_medium[1][0], '9');
    EXPECT_EQ(image.glyphs_medium[2][0], '0');
    EXPECT_EQ(glyph_bulk_tick(session, GlyphSize::medium).stopped, true);  // a stray tick sends nothing
    EXPECT_EQ(io.serial_frames.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GlyphReadAllFailure,
    ::testing::Values(ReadFailureCase{"short_glyph",
                                      std::string("FBMMA367") + std::string(100, '0') + "\r\n",
                                      {"Reply Error\nglyph reply does not fit its layout: FBMM"}},
                      ReadFailureCase{"not_hexadecimal",
                                      std::string("FBMMA367") + std::string(255, '0') + "X\r\n",
                                      {"Reply Error\nglyph reply does not fit its layout: FBMM"}},
                      ReadFailureCase{"error_code", std::string("E3\r\n"), {"Command Error"}},
                      ReadFailureCase{
                          "another_glyph", glyph_reply(GlyphSize::medium, 0xA365, std::string(256, '0')), {}},
                      ReadFailureCase{"no_answer", std::nullopt, {"No Connect"}}),
    [](const ::testing::TestParamInfo<ReadFailureCase>& info) { return std::string(info.param.name); });

TEST_F(GlyphTransfer, RegisterAllSendsTheStoreOnePerTick)
{
    image.glyphs_small[255].fill('E');
    image.glyph_work.fill('1');  // the run sends the store, not the working glyph
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::small, GlyphBulkMode::register_all),
              GlyphBulkStart::started);
    int ticks = 0;
    while (!glyph_bulk_tick(session, GlyphSize::small).finished && ticks < 1000) {
        ++ticks;
        dispatch_serial_reply(session, "GO\r\n");
    }
    EXPECT_EQ(ticks, 256);  // the tick after the reply to registration 256 finishes the run
    ASSERT_EQ(io.serial_frames.size(), 256u);
    EXPECT_EQ(io.serial_frames[255], "GRS256" + std::string(144, 'E') + "\r\n");
    EXPECT_EQ(io.serial_frames[0], "GRS001" + std::string(144, '0') + "\r\n");
}

// Register all stops at the first error the device reports, with a box naming the
// registration, instead of running on through an error box for every glyph.
class GlyphRegisterAllError : public GlyphTransfer, public ::testing::WithParamInterface<std::string> {};

TEST_P(GlyphRegisterAllError, StopsAtTheFirstErrorReply)
{
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::large, GlyphBulkMode::register_all),
              GlyphBulkStart::started);
    prompter.clear();
    GlyphBulkTick tick;
    for (int ticks = 0; ticks < 100 && !tick.stopped && !tick.finished; ++ticks) {
        tick = glyph_bulk_tick(session, GlyphSize::large);
        if (!tick.stopped)
            dispatch_serial_reply(session, io.serial_frames.size() == 7 ? GetParam() : "GO\r\n");
    }
    ASSERT_TRUE(tick.stopped);
    EXPECT_EQ(io.serial_frames.size(), 7u);
    ASSERT_EQ(prompter.boxes.size(), 2u);  // the link's box, then the run's
    EXPECT_EQ(prompter.boxes[1].text, "No.7 の登録でエラーになりました。登録を中止します。");
    EXPECT_EQ(prompter.boxes[1].icon, BoxIcon::error);
    EXPECT_EQ(link.glyph_bulk, 0);
    EXPECT_EQ(link.reply_error, 0);
}

INSTANTIATE_TEST_SUITE_P(Replies, GlyphRegisterAllError,
                         ::testing::Values("E3\r\n", "E0\r\n", "GN\r\n", "MENU\r\n"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.size() - 2);
                         });

// "高速": a run paced by the replies sends its next command only once the reply to the one
// before has been handled; while a reply is owed a tick sends nothing.
struct FastGlyphCase {
    const char* name;
    GlyphSize size;
    GlyphBulkMode mode;
    std::string first;  // the first two frames, as the device gets them
    std::string second;
    std::string answer;  // the device's answer to the first
};

class GlyphFastRun : public GlyphTransfer, public ::testing::WithParamInterface<FastGlyphCase> {};

TEST_P(GlyphFastRun, SendsTheNextCommandOnlyOnceTheReplyCame)
{
    const FastGlyphCase& c = GetParam();
    image.glyphs_small[1].fill('C');
    ASSERT_EQ(start_glyph_bulk(session, c.size, c.mode, true), GlyphBulkStart::started);
    EXPECT_FALSE(glyph_bulk_tick(session, c.size).stopped);
    ASSERT_EQ(io.serial_frames, std::vector<std::string>{c.first});
    for (int tick = 0; tick < 3; ++tick)  // the reply is owed: nothing goes
        EXPECT_FALSE(glyph_bulk_tick(session, c.size).stopped);
    EXPECT_EQ(io.serial_frames.size(), 1u);
    EXPECT_EQ(image.glyph_index, c.mode == GlyphBulkMode::register_all ? 1 : 0);
    dispatch_serial_reply(session, c.answer);
    EXPECT_FALSE(glyph_bulk_tick(session, c.size).stopped);
    EXPECT_EQ(io.serial_frames, (std::vector<std::string>{c.first, c.second}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GlyphFastRun,
    ::testing::Values(FastGlyphCase{"register_large", GlyphSize::large, GlyphBulkMode::register_all,
                                    "GRL001" + std::string(576, '0') + "\r\n",
                                    "GRL002" + std::string(576, '0') + "\r\n", "GO\r\n"},
                      FastGlyphCase{"register_small", GlyphSize::small, GlyphBulkMode::register_all,
                                    "GRS001" + std::string(144, '0') + "\r\n",
                                    "GRS002" + std::string(144, 'C') + "\r\n", "GO\r\n"},
                      FastGlyphCase{"read_medium", GlyphSize::medium, GlyphBulkMode::read_all,
                                    "RFBMMA365\r\n", "RFBMMA366\r\n",
                                    "FBMMA365" + std::string(256, '7') + "\r\n"}),
    [](const ::testing::TestParamInfo<FastGlyphCase>& info) { return std::string(info.param.name); });

// A fast register-all over a device that stops answering ends at the first "No Connect",
// naming the registration, instead of a box for every glyph after it.
TEST_F(GlyphTransfer, FastRegisterAllStopsAtTheFirstNoConnect)
{
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::medium, GlyphBulkMode::register_all, true),
              GlyphBulkStart::started);
    prompter.clear();
    glyph_bulk_tick(session, GlyphSize::medium);
    dispatch_serial_reply(session, "GO\r\n");
    glyph_bulk_tick(session, GlyphSize::medium);
    GlyphBulkTick tick;
    for (int t = 0; t < 30 && !tick.stopped; ++t) {
        check_reply_timeout(session);  // the 27th tick of silence gives up
        tick = glyph_bulk_tick(session, GlyphSize::medium);
    }
    EXPECT_TRUE(tick.stopped);
    EXPECT_EQ(io.serial_frames.size(), 2u);
    EXPECT_EQ(io.serial_frames[1], "GRM002" + std::string(256, '0') + "\r\n");
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                    "No Connect", "No.2 の登録でエラーになりました。登録を中止します。"}));
    EXPECT_EQ(link.glyph_bulk, 0);
    EXPECT_EQ(link.bulk_stops_at_no_answer, 0);
    EXPECT_EQ(link.glyph_run_paced_by_replies, 0);
}

// A paced register-all (one registration every period, no wait for replies) ends at the
// first "No Connect" too: one box, not one for every registration after it.
TEST_F(GlyphTransfer, PacedRegisterAllStopsAtTheFirstNoConnect)
{
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::medium, GlyphBulkMode::register_all),
              GlyphBulkStart::started);
    prompter.clear();
    glyph_bulk_tick(session, GlyphSize::medium);
    for (int t = 0; t < 30 && prompter.texts().empty(); ++t)
        check_reply_timeout(session);  // the serial timer's ticks within one period
    const GlyphBulkTick tick = glyph_bulk_tick(session, GlyphSize::medium);
    EXPECT_TRUE(tick.stopped);
    ASSERT_EQ(io.serial_frames.size(), 1u);
    EXPECT_EQ(io.serial_frames[0], "GRM001" + std::string(256, '0') + "\r\n");
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                    "No Connect", "No.1 の登録でエラーになりました。登録を中止します。"}));
    EXPECT_EQ(link.glyph_bulk, 0);
    EXPECT_EQ(link.bulk_stops_at_no_answer, 0);
}

TEST_F(GlyphTransfer, AnErrorBeforeTheRunDoesNotStopIt)
{
    dispatch_serial_reply(session, "E3\r\n");
    ASSERT_EQ(link.reply_error, 1);
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::large, GlyphBulkMode::register_all),
              GlyphBulkStart::started);
    EXPECT_FALSE(glyph_bulk_tick(session, GlyphSize::large).stopped);
    EXPECT_EQ(io.serial_frames.size(), 1u);
}

TEST_F(GlyphTransfer, ARunThatLosesItsLinkStops)
{
    link.interface_kind = 1;
    link.tcp_connected = 1;
    io.tcp_replies = {std::string("GO\r\n")};
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::small, GlyphBulkMode::register_all),
              GlyphBulkStart::started);
    EXPECT_FALSE(glyph_bulk_tick(session, GlyphSize::small).stopped);
    link.tcp_connected = 0;
    prompter.clear();
    EXPECT_TRUE(glyph_bulk_tick(session, GlyphSize::small).stopped);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Socket が接続されていません"});
    EXPECT_EQ(io.tcp_commands.size(), 1u);
    EXPECT_EQ(link.glyph_bulk, 0);
}

// A second start while a glyph run goes on is refused here, not only by the dialog's buttons.
TEST_F(GlyphTransfer, ASecondStartDuringARunIsRefused)
{
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::medium, GlyphBulkMode::read_all), GlyphBulkStart::started);
    glyph_bulk_tick(session, GlyphSize::medium);
    dispatch_serial_reply(session, device_answer(io.serial_frames.back(), '3'));
    ASSERT_EQ(image.glyph_index, 1);
    for (const GlyphBulkMode mode : {GlyphBulkMode::read_all, GlyphBulkMode::register_all})
        EXPECT_EQ(start_glyph_bulk(session, GlyphSize::medium, mode), GlyphBulkStart::busy);
    EXPECT_EQ(image.glyph_index, 1);
    EXPECT_EQ(link.glyph_bulk_mode, static_cast<int>(GlyphBulkMode::read_all));
    link.bulk_busy = 3;  // a settings run
    end_glyph_transfers(link);
    EXPECT_EQ(start_glyph_bulk(session, GlyphSize::medium, GlyphBulkMode::read_all), GlyphBulkStart::busy);
}

// Glyphs read from the device are unsaved: the list's New asks before wiping them.
TEST_F(GlyphTransfer, GlyphsReadFromTheDeviceAreNotWipedWithoutAQuestion)
{
    image.glyph_index = 0;
    ASSERT_EQ(read_glyph_by_number(session, GlyphSize::small), GlyphReadResult::sent);
    dispatch_serial_reply(session, device_answer(io.serial_frames.back(), 'E'));
    GlyphListFileState file;
    GlyphState state;
    prompter.answers = {false};
    EXPECT_EQ(new_glyph_list(image, GlyphSize::small, file, state, link, prompter),
              GlyphFileResult::declined);
    EXPECT_EQ(image.glyphs_small[0][0], 'E');
}

TEST(GlyphPercentage, TruncatedTenths)
{
    EXPECT_EQ(glyph_percentage_text(35, 70), " 50.0");
    EXPECT_EQ(glyph_percentage_text(69, 70), " 98.5");
    EXPECT_EQ(glyph_percentage_text(1, 256), " 00.3");
    EXPECT_EQ(glyph_percentage_text(0, 160), " 00.0");
    EXPECT_EQ(glyph_percentage_text(160, 160), "100.0");
}

}  // namespace
}  // namespace tqz
