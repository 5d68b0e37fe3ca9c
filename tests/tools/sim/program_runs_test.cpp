// The device against the program's own runs: every command the core's step tables and
// builders send is taken, and every reply is decoded by the core's dispatch into exactly
// what the device holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device_model.h"
#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_transfer.h"
#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/link/device_push_run.h"
#include "core/link/reply_dispatch.h"
#include "core/model/field_encoding.h"
#include "core/model/settings_file.h"
#include "support/fake_link_io.h"
#include "support/temp_dir.h"

namespace tqz::sim {
namespace {

using test::SessionFixture;

// The frames the program wrote since the last call, each answered by the device and the
// answer dispatched as the serial reader would. Returns the answers.
std::vector<std::string> answer_frames(SessionFixture& program, DeviceModel& device, std::size_t& taken)
{
    // Holds one entry per frame handled in this call, an empty string where the device stayed
    // silent, so callers can count frames by its size.
    std::vector<std::string> replies;
    // A reference, not a copy: the loop checks the size again on every pass, so a frame added
    // while a reply is being dispatched is answered in the same call.
    auto& frames = program.io.serial_frames;
    // The caller's counter moves along with the loop and is never reset here. A later call starts
    // at the first unanswered frame, and after a run the counter holds the number of frames sent
    // so far.
    for (; taken < frames.size(); ++taken) {
        std::string reply = device.handle_frame(frames[taken]);
        // Silence is not dispatched, since a reader would have received nothing, but it still gets
        // its entry in the result.
        if (!reply.empty())
            dispatch_serial_reply(program.session, reply);
        replies.push_back(std::move(reply));
    }
    return replies;
}

// A program image far from the defaults, in 2-line mode so that PAS is 128.
void fill_program_image(ConfigImage& image)
{
    // Set together with the 128 values in the schedules and the power-on page below, which stand
    // for PAS only in this mode.
    image.page_mode = 1;
    image.page_title[0] = "\x82\x60\x82\x61";                   // ＡＢ
    image.page_title[77] = "\x88\x9F\x89\x40\x81\x40\x82\xA0";  // 亜院　あ
    image.page_title[255] = std::string(56, '\0');
    // Fills the 56 bytes with 28 two-byte Shift-JIS letters, 82 60 (Ａ) to 82 79 (Ｚ). The remainder
    // keeps the second byte in that range: i = 25 gives 79, i = 26 starts again at 60.
    for (int i = 0; i < 28; ++i) {
        image.page_title[255][static_cast<std::size_t>(2 * i)] = '\x82';
        image.page_title[255][static_cast<std::size_t>(2 * i + 1)] = static_cast<char>(0x60 + i % 26);
    }
    for (int day = 0; day < kScheduleDays; ++day) {
        for (int entry = 0; entry < kScheduleEntries; ++entry) {
            const auto d = static_cast<std::size_t>(day);
            const auto e = static_cast<std::size_t>(entry);
            // Hour, minute and page depend on both day and entry, so days or entries that change
            // places in transit show up in the comparison. Day 2, entry 1 gives 3:15.
            image.schedule_hour[d][e] = (day + entry) % 24;
            image.schedule_minute[d][e] = (day * 7 + entry) % 60;
            // Mixes the three kinds of value by entry: entry 0 is PAS, entry 1 is off, and entry 2
            // is an ordinary page, which on day 3 is page 5.
            image.schedule_page[d][e] = entry % 3 == 0 ? 128 : entry % 3 == 1 ? kScheduleOff : day + entry;
        }
    }
    image.alarm_mode = 1;
    image.alarm_hold_time = "120";
    image.alarm_polarity = 1;
    image.alarm_display = 0;
    image.alarm_return = 0;
    // Descending values, so that a connector stored under the wrong index cannot pass unnoticed.
    image.connector_page = {7, 6, 5, 4, 3, 2, 1, 0};
    for (int page = 0; page < kTitleLines; ++page) {
        // Times stay within 0 to 99: page 127 gets 27, and pages from 128 up all get 3.
        image.auto_switch_time[static_cast<std::size_t>(page)] = page < 128 ? page % 100 : 3;
        image.title_position[static_cast<std::size_t>(page)] = page % 3 == 0 ? 0 : 1;
    }
    image.date_display = 1;
    image.date_range = 6;
    image.date_size = 1;
    image.connector_input = 1;
    image.power_on_page = 128;  // PAS
    image.font_size_top = 2;
    image.font_size_bottom = 0;
    image.offset_top = 9;
    image.offset_bottom = 88;
    image.remote_mode = 2;
}

// Runs each test over two kinds of link: without an address, and with an address that prefixes the
// frames. The fixture pairs one program session with one simulated device, and a test moves the
// traffic between them by calling answer_frames.
class ProgramRuns : public ::testing::TestWithParam<std::optional<int>> {
protected:
    void SetUp() override
    {
        // Both ends must agree on the address, so the device and the program's link settings take
        // it from the same parameter.
        device.set_address(GetParam());
        if (GetParam()) {
            program.link.rs_control = 1;
            program.link.target_address = *GetParam();
        }
    }
    SessionFixture program;
    DeviceModel device;
    // Counts the answered frames of this fixture's program only. A test that brings in a second
    // session needs a separate counter for it, because each session has its own list of frames.
    std::size_t taken = 0;
};

// Each step's frames are answered before the next step is performed, so a refused command is
// reported with its own step number. The byte comparison of the two settings files at the end then
// covers values that were acknowledged but stored wrongly.
TEST_P(ProgramRuns, SendAllIsTakenCommandByCommand)
{
    fill_program_image(program.image);
    const std::string go = GetParam() ? two_digits(*GetParam()) + "GO\r\n" : "GO\r\n";
    for (int step = 1; step <= kSendAllSteps; ++step) {
        perform_send_all_step(program.session, step);
        // A step that sends nothing yields no replies and passes here; the total below is what
        // pins down how many frames went out.
        for (const std::string& reply : answer_frames(program, device, taken))
            ASSERT_EQ(reply, go) << "step " << step << ": " << program.io.serial_frames.back();
    }
    EXPECT_EQ(taken, 306u);  // steps 298..300 and 308 send nothing
    // The page mode came after the schedules: what arrived as PAS is PAS in 2-line mode.
    EXPECT_EQ(settings_file_bytes(device.image()), settings_file_bytes(program.image));
}

// A 1-line configuration with pages above 128 sent to a device left in 2-line mode: the
// schedules and the power-on page come before the page mode and are taken all the same.
TEST_P(ProgramRuns, SendAllTakesADeviceFromTheOtherPageMode)
{
    // The frame that follows goes straight to the device and not through the program's link, so
    // the address has to be put in front by hand. It also leaves the count of answered frames
    // untouched.
    const std::string prefix = GetParam() ? two_digits(*GetParam()) : "";
    ASSERT_EQ(device.handle_frame(prefix + "IDPM2\r\n"), prefix + "GO\r\n");
    program.image.page_mode = 0;
    // 199 and 255 lie above 128, the value that means PAS in the 2-line mode the device is still
    // in when these schedules arrive.
    for (std::size_t day = 0; day < kScheduleDays; ++day)
        program.image.schedule_page[day] = {199, 255, 256, kScheduleOff, 128};
    program.image.power_on_page = 199;
    for (int step = 1; step <= kSendAllSteps; ++step) {
        perform_send_all_step(program.session, step);
        answer_frames(program, device, taken);
    }
    // Replies are not checked step by step here; a refusal would have to show as a message box or
    // as a difference in the final image.
    EXPECT_TRUE(program.prompter.boxes.empty());
    EXPECT_EQ(settings_file_bytes(device.image()), settings_file_bytes(program.image));
}

// The expected image is the one the device holds, not the sender's, so the test judges the reading
// direction alone. The reading program starts from a fresh image, and what matches at the end
// beyond the defaults came through the replies.
TEST_P(ProgramRuns, ReadAllBringsBackEverythingTheDeviceHolds)
{
    // The device is set up by the program's send-all run, then read by a fresh program.
    SessionFixture sender;
    fill_program_image(sender.image);
    // The second session needs the same addressing as the fixture's program, otherwise its frames
    // would not carry the address the device was given.
    sender.link.rs_control = program.link.rs_control;
    sender.link.target_address = program.link.target_address;
    std::size_t sent = 0;
    for (int step = 1; step <= kSendAllSteps; ++step) {
        perform_send_all_step(sender.session, step);
        answer_frames(sender, device, sent);
    }
    // Stops the test if the set-up went wrong, since reading back a partly filled device would
    // prove little.
    ASSERT_TRUE(sender.prompter.boxes.empty());

    program.link.bulk_busy = 1;  // as in the run: no boxes for acknowledgements
    for (int step = 1; step <= kReadAllSteps; ++step) {
        send_command(program.session, read_all_command(step));
        const std::vector<std::string> replies = answer_frames(program, device, taken);
        // Shows that the step sent exactly one frame. A silent device would also give one entry,
        // an empty one, so the content is left to the error check and the final comparison.
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(program.link.reply_error, 0) << read_all_command(step) << " -> " << replies[0];
    }
    EXPECT_TRUE(program.prompter.boxes.empty());
    EXPECT_EQ(settings_file_bytes(program.image), settings_file_bytes(device.image()));
}

TEST_P(ProgramRuns, EthernetReadRunFillsEveryField)
{
    // Gives the device values through its own commands, framed for the link under test. The stored
    // number need not be the one in the command: ETR2 is read back below as time register 1.
    for (const std::string_view command : {"EIA192.168.001.003", "EGA192.168.001.254", "EAA010.001.002.003",
                                           "ESMB", "EPN10123", "ECTON", "EKAON", "ETR2"}) {
        const std::string frame = frame_command(program.link, std::string(command) + "\r\n");
        // Searching for GO instead of comparing the whole reply accepts it with and without the
        // address prefix.
        ASSERT_NE(device.handle_frame(frame).find("GO"), std::string::npos) << command;
    }
    // These two values are placed directly in the device's image instead of being sent as
    // commands.
    device.image().eth_mac_address = "00-0A-1B-2C-3D-4E";
    device.image().firmware_version = "2.10";

    for (int step = 1; step < kEthernetReadSteps; ++step) {
        send_command(program.session, ethernet_read_command(step));
        answer_frames(program, device, taken);
        EXPECT_EQ(program.link.reply_error, 0) << ethernet_read_command(step);
    }
    const ConfigImage& read = program.image;
    // Addresses are compared in the padded three-digit form, so the check does not depend on how
    // the image spells them.
    EXPECT_EQ(dotted_address_3digits(read.eth_ip_address), "192.168.001.003");
    EXPECT_EQ(dotted_address_3digits(read.eth_gateway), "192.168.001.254");
    EXPECT_EQ(dotted_address_3digits(read.eth_active_address), "010.001.002.003");
    EXPECT_EQ(read.eth_subnet_class, 1);
    EXPECT_EQ(read.port_number, "10123");
    EXPECT_EQ(read.eth_connection_try, 1);
    EXPECT_EQ(read.eth_keep_alive, 1);
    EXPECT_EQ(read.eth_time_register, 1);
    EXPECT_EQ(read.eth_mac_address, "00-0A-1B-2C-3D-4E");
    EXPECT_EQ(read.firmware_version, "2.10");
}

TEST_P(ProgramRuns, GlyphsRegisteredByTheListRunsAreReadBackByThem)
{
    for (const GlyphSize size : kGlyphSizes) {
        const GlyphGeometry& g = glyph_geometry(size);
        for (int index = 0; index < g.registrations; ++index) {
            const std::span<char> slot = glyph_slot(program.image, size, index);
            // Every slot gets a pattern that depends on its index. Steps of 7 modulo 16 run
            // through all sixteen digits: registration 0 starts 0, 7, 14, 5 and registration 1
            // starts 1, 8, 15, 6, so neighbours that change places are noticed.
            for (std::size_t i = 0; i < slot.size(); ++i)
                slot[i] = glyph_digit_char(static_cast<int>((i * 7 + static_cast<std::size_t>(index)) % 16));
        }
    }
    // Register every size, then read every size into a second program.
    for (const GlyphSize size : kGlyphSizes) {
        ASSERT_EQ(start_glyph_bulk(program.session, size, GlyphBulkMode::register_all),
                  GlyphBulkStart::started);
        bool finished = false;
        // Each tick's frames are answered before the next tick, and those of the finishing tick
        // are answered as well, because the condition is tested after the call.
        do {
            finished = glyph_bulk_tick(program.session, size).finished;
            answer_frames(program, device, taken);
        } while (!finished);
    }
    // A fresh session, so that the glyphs compared below must have come from the device and not
    // from the image that was sent.
    SessionFixture reader;
    reader.link.rs_control = program.link.rs_control;
    reader.link.target_address = program.link.target_address;
    std::size_t read_taken = 0;
    for (const GlyphSize size : kGlyphSizes) {
        ASSERT_EQ(start_glyph_bulk(reader.session, size, GlyphBulkMode::read_all), GlyphBulkStart::started);
        bool finished = false;
        // The cap turns a read run that never finishes into a failed assertion instead of a
        // hanging test.
        for (int ticks = 0; !finished && ticks < 1000; ++ticks) {
            finished = glyph_bulk_tick(reader.session, size).finished;
            answer_frames(reader, device, read_taken);
        }
        ASSERT_TRUE(finished);
        for (int index = 0; index < glyph_geometry(size).registrations; ++index) {
            const std::span<const char> sent = glyph_slot(std::as_const(program.image), size, index);
            const std::span<const char> got = glyph_slot(std::as_const(reader.image), size, index);
            ASSERT_TRUE(std::equal(sent.begin(), sent.end(), got.begin(), got.end()))
                << "size " << glyph_geometry(size).letter << " registration " << index + 1;
        }
    }
    EXPECT_TRUE(reader.prompter.boxes.empty());
}

TEST_P(ProgramRuns, AnInsertedGlyphReachesTheProgramsTitleAndGoesBackUnchanged)
{
    // The arguments count from zero and the command from one: 4, 0, 2 become 005, 001 and 03. Both
    // commands are queued before either is answered, and as answers follow sending order, the
    // title is read after the insertion.
    send_command(program.session, glyph_insertion_command(4, 0, 2));  // G005P001I03
    send_command(program.session, read_all_command(1));               // RCA001
    const std::vector<std::string> replies = answer_frames(program, device, taken);
    ASSERT_EQ(replies.size(), 2u);
    // A369 - 9345 = 1024: the two bytes the program keeps for a user-defined character.
    EXPECT_EQ(program.image.page_title[0], std::string("\x81\x40\x81\x40\x10\x24", 6));
    // Drops the two address digits, if any, because the title command encoded from the image
    // carries none.
    const std::string echoed = replies[1].substr(GetParam() ? 2 : 0);
    EXPECT_EQ(encode_title_command(program.image, 0).value_or(""), echoed);
}

INSTANTIATE_TEST_SUITE_P(Links, ProgramRuns, ::testing::Values(std::nullopt, std::optional<int>(7)),
                         [](const ::testing::TestParamInfo<std::optional<int>>& info) {
                             // Makes the parameter part of the test name, such as Rs485Address7,
                             // so a failure tells which link it concerns.
                             return info.param ? "Rs485Address" + std::to_string(*info.param)
                                               : std::string("NoAddress");
                         });

// A device of the push backed up before it is sent to: the file holds what the device held,
// named by its MAC address and the time given, and then the device gets the program's
// settings; a backup that cannot be written sends nothing.
TEST(DevicePushBackup, WritesWhatTheDeviceHeldThenSends)
{
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable folder" : "a file in the folder's place");
        test::TempDir dir;
        // In the second pass an ordinary file takes the folder's path, so no backup can be created
        // beneath it.
        const std::filesystem::path folder = dir.file(writable ? "backups" : "file");
        if (!writable)
            test::write_bytes(folder, "x");
        DeviceModel device;
        fill_program_image(device.state().image);
        device.state().image.eth_mac_address = "02-00-00-00-0B-07";
        const std::string held = settings_file_bytes(device.image());

        ConfigImage image;
        LinkState link;
        // The link state is reset first because resetting the image takes it as an argument.
        reset_link_state(link);
        reset_config_image(image, link);
        image.alarm_hold_time = "033";
        link.interface_kind = 1;
        link.client_server = 1;
        link.clients[4].in_use = true;
        link.clients[4].address = "10.0.0.4";
        std::tm at{};
        // Years count from 1900 and months from 0, so 126 and the untouched month give January
        // 2026, the 20260105 in the file name below.
        at.tm_year = 126;
        at.tm_mday = 5;
        at.tm_hour = 9;
        at.tm_min = 30;
        test::FakeLinkIo io;
        DevicePushRun run(image, link, 4, io, nullptr, {true, 0, false}, {folder, [at] { return at; }});
        run.start(std::chrono::steady_clock::now());
        // Plays the network by hand: each command is answered and the reply handed to the run,
        // which may add further commands to the list. The loop ends when the run does or when no
        // unanswered command is left.
        for (std::size_t taken = 0; !run.ended() && taken < io.tcp_commands.size(); ++taken)
            run.received(device.handle_frame(io.tcp_commands[taken]), std::chrono::steady_clock::now());
        ASSERT_TRUE(run.ended());
        if (writable) {
            EXPECT_EQ(run.end().how, DevicePushEnd::How::done);
            EXPECT_EQ(run.end().backup_file, folder / "02-00-00-00-0B-07-20260105-093000.dat");
            EXPECT_EQ(test::read_bytes(run.end().backup_file), held);
            // One read, the whole read-all run for the backup, then the same 306 commands that the
            // serial send-all test counts.
            EXPECT_EQ(io.tcp_commands.size(), 1u + kReadAllSteps + 306u);
            EXPECT_EQ(settings_file_bytes(device.image()), settings_file_bytes(image));
        } else {
            EXPECT_EQ(run.end().how, DevicePushEnd::How::unwritten);
            EXPECT_TRUE(run.end().backing_up);
            EXPECT_FALSE(run.end().cause.empty());
            EXPECT_TRUE(run.end().backup_file.empty());
            EXPECT_EQ(io.tcp_commands.size(), 1u + kReadAllSteps);  // reads only
            EXPECT_EQ(settings_file_bytes(device.image()), held);
        }
    }
}

}  // namespace
}  // namespace tqz::sim
