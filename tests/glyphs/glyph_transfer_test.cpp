#include "glyphs/glyph_transfer.h"

#include <gtest/gtest.h>

#include "link/reply_dispatch.h"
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
    EXPECT_EQ(read_glyph_command(GlyphSize::large, *glyph_device_code(GlyphSize::large, 26)), "RFBMLA421\r\n");
    EXPECT_EQ(read_glyph_command(GlyphSize::small, *glyph_device_code(GlyphSize::small, 255)), "RFBMSA64A\r\n");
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
        ASSERT_TRUE(decode_glyph_reply(image, link, size, reply)) << g.letter;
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
    dispatch_serial_reply(session, "GO\r\n");  // any handled line frees the request
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::sent);

    link.interface_kind = 1;
    EXPECT_EQ(read_glyph_by_number(session, GlyphSize::large), GlyphReadResult::link_not_ready);
    EXPECT_EQ(prompter.boxes.back().icon, BoxIcon::error);
}

TEST_F(GlyphTransfer, ShortOrForeignGlyphRepliesStoreNothing)
{
    image.glyph_index = 69;
    const std::string good = "FBML0000" + std::string(576, 'A') + "\r\n";
    EXPECT_FALSE(decode_glyph_reply(image, link, GlyphSize::large, good.substr(0, 500)));
    std::string bad = good;
    bad[100] = 'G';
    EXPECT_FALSE(decode_glyph_reply(image, link, GlyphSize::large, bad));
    EXPECT_EQ(image.glyphs_large[69][0], '0');
    image.glyph_index = 70;  // no such large registration
    EXPECT_FALSE(decode_glyph_reply(image, link, GlyphSize::large, good));
    image.glyph_index = 69;
    EXPECT_TRUE(decode_glyph_reply(image, link, GlyphSize::large, good));
    EXPECT_EQ(image.glyphs_large[69][575], 'A');
    EXPECT_EQ(image.glyphs_large[69][576], '0');  // trailing positions untouched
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
        if (ticks == 3)
            continue;  // one request goes unanswered for a tick: nothing new is sent
        const std::string reply = "FBML0000" + std::string(576, ticks % 2 ? 'F' : '1') + "\r\n";
        if (link.glyph_transfer_busy)
            dispatch_serial_reply(session, reply);
    } while (!tick.finished && ticks < 200);
    EXPECT_TRUE(tick.finished);
    EXPECT_EQ(io.serial_frames.size(), 70u);
    EXPECT_EQ(io.serial_frames[69], "RFBMLA44C\r\n");
    EXPECT_EQ(ticks, 72);  // 70 requests, one silent tick, the finishing tick
    EXPECT_EQ(image.glyph_index, 0);
    EXPECT_EQ(link.glyph_bulk, 0);
    EXPECT_EQ(link.ack_received, 0);
}

TEST_F(GlyphTransfer, RegisterAllSendsTheStoreOnePerTick)
{
    image.glyphs_small[255].fill('E');
    image.glyph_work.fill('1');  // the run sends the store, not the working glyph
    ASSERT_EQ(start_glyph_bulk(session, GlyphSize::small, GlyphBulkMode::register_all),
              GlyphBulkStart::started);
    int ticks = 0;
    while (!glyph_bulk_tick(session, GlyphSize::small).finished)
        ++ticks;
    EXPECT_EQ(ticks, 255);  // the tick that sends registration 256 finishes the run
    ASSERT_EQ(io.serial_frames.size(), 256u);
    EXPECT_EQ(io.serial_frames[255], "GRS256" + std::string(144, 'E') + "\r\n");
    EXPECT_EQ(io.serial_frames[0], "GRS001" + std::string(144, '0') + "\r\n");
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
