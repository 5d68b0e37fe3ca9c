/*
 * Runs the command-line tool as a child process, gathers its two output streams, and builds and
 * compares the files that the tests work with. run_cli covers a whole run; a test that has to act
 * while the tool is running holds a CliProcess, waits for a line on standard error and calls
 * finish() at the end. Both waits move the output into the same two buffers, so text read early is
 * still part of the final result. The image builders start from default_image(), and the save
 * functions write through the core's own file writers.
 */
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <algorithm>
#include <fstream>

#include "core/glyphs/glyph_list_file.h"
#include "core/link/link_state.h"
#include "core/model/settings_file.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {

// Like a split at newlines without an empty last entry: for text that has no final newline, `end`
// becomes the size and the next start lies behind it, which ends the loop.
std::vector<std::string> CliResult::err_lines() const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        lines.push_back(err.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

CliProcess::CliProcess(const QStringList& arguments)
{
    ensure_qt_application();
    // The tests check the two streams separately, for example JSON on one and result lines on the
    // other, so they must not be merged.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(TQZ_CLI_PATH), arguments);
    process_.waitForStarted(kCliTimeoutMs);
}

// Covers a test that leaves early, such as through a failed ASSERT, with the tool still waiting
// for devices. After finish() there is normally nothing left to do.
CliProcess::~CliProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kCliTimeoutMs);
    }
}

// Moves what has arrived so far into the buffers without waiting. Reading removes the bytes from
// QProcess, so they have to be appended and kept here. The explicit sizes keep zero bytes in the
// output.
void CliProcess::take_output()
{
    const QByteArray out = process_.readAllStandardOutput();
    out_.append(out.constData(), static_cast<std::size_t>(out.size()));
    const QByteArray err = process_.readAllStandardError();
    err_.append(err.constData(), static_cast<std::size_t>(err.size()));
}

// Each complete line is looked at once: err_seen_ moves past it whether it matches or not. Calls
// must therefore ask for lines in the order in which the tool writes them. A line whose newline
// has not arrived stays for the next pass. The result is empty when the process has ended or the
// time is up without a match.
std::optional<std::string> CliProcess::wait_for_error_line(std::string_view prefix, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        // Comes before the check of the process state, so the last lines of a tool that ended
        // during the wait are still searched.
        take_output();
        for (std::size_t end = err_.find('\n', err_seen_); end != std::string::npos;
             end = err_.find('\n', err_seen_)) {
            std::string line = err_.substr(err_seen_, end - err_seen_);
            err_seen_ = end + 1;
            if (std::string_view(line).starts_with(prefix))
                return line;
        }
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
            return std::nullopt;
        // waitForReadyRead watches the current read channel, which is standard output unless
        // changed; new error lines alone would not wake it.
        process_.setReadChannel(QProcess::StandardError);
        // The deadline can pass between the check above and this line; the lower bound of 1 ms
        // keeps the argument positive.
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

quint16 CliProcess::wait_for_listening_port()
{
    constexpr std::string_view kPrefix = "tqz470nrv-cli: listening on port ";
    const std::optional<std::string> line = wait_for_error_line(kPrefix);
    if (!line)
        return 0;
    // The prefix ends in a space, so the number starts right behind it, and stoi stops at the
    // first character that is not a digit.
    return static_cast<quint16>(std::stoi(line->substr(kPrefix.size())));
}

CliResult CliProcess::finish(int timeout_ms)
{
    CliResult result;
    // The state is asked first because waitForFinished also returns false for a process that has
    // already ended, which would look like a timeout.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeout_ms)) {
        process_.kill();
        process_.waitForFinished(kCliTimeoutMs);
        take_output();
        result.out = out_;
        result.err = err_;
        // exit_code keeps its initial -1 here, and the output up to the kill is still handed back
        // for the failure message.
        return result;
    }
    take_output();
    result.out = out_;
    result.err = err_;
    // After a crash the exit code has no meaning, so it is replaced by -1, which no expected code
    // of a test equals.
    result.exit_code = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    return result;
}

CliResult run_cli(const QStringList& arguments, int timeout_ms)
{
    CliProcess process(arguments);
    return process.finish(timeout_ms);
}

ConfigImage default_image()
{
    ConfigImage image;
    // Needed only for the call; the link state is dropped and the image alone is returned.
    LinkState link;
    reset_config_image(image, link);
    return image;
}

ConfigImage rich_settings()
{
    ConfigImage image = default_image();
    image.page_mode = 1;  // 2-line mode: 128 pages, PAS is 128
    // Read after page_mode has been set, as the count depends on it. The pages are 0 to 127 here,
    // so the value 128 is free to stand for PAS.
    const int pas = page_count(image);

    // Two bytes for each full-width character, written as escapes so that the encoding of this
    // source file does not matter. The entries used include 254 and 255, beyond the 128 pages of
    // this mode.
    image.page_title[0] = "\x91\xE6\x88\xEA\x89\xEF\x8B\x63\x8E\xBA";                    // 第一会議室
    image.page_title[1] = "\x83\x4A\x83\x81\x83\x89\x82\x4F\x82\x50";                    // カメラ０１
    image.page_title[2] = "\x93\xFC\x8C\xFB\xED\x40\x82\x60\x82\x61\x82\x62";            // 入口 + IBM kanji
    image.page_title[100] = "\x96\x7B\x93\xFA\x82\xCD\x90\xB0\x93\x56\x82\xC8\x82\xE8";  // 本日は晴天なり
    image.page_title[254] = "\x82\x60\x82\x61\x82\x62\x82\x50\x82\x51\x82\x52";          // ＡＢＣ１２３
    std::string full;
    for (int i = 0; i < 28; ++i)
        full += "\x8A\xBF";  // 28 full-width characters: the longest title
    image.page_title[255] = full;

    for (int i = 0; i < kTitleLines; ++i) {
        image.title_position[static_cast<std::size_t>(i)] = i % 3 == 0 ? 0 : 1;
        if (i < pas)  // PAST carries the times of the N pages only
            image.auto_switch_time[static_cast<std::size_t>(i)] = (i * 7) % 100;
    }
    for (int day = 0; day < kScheduleDays; ++day) {
        for (int entry = 0; entry < kScheduleEntries; ++entry) {
            const auto d = static_cast<std::size_t>(day);
            const auto e = static_cast<std::size_t>(entry);
            image.schedule_hour[d][e] = (day + entry) % 24;
            image.schedule_minute[d][e] = (day * 3 + entry * 7) % 60;
            // Successive entries of a day take turns through the four kinds. On day 0, entry 0 is
            // PAS, entry 1 is off, entry 2 is page 127 and entry 3 is page 3.
            switch ((day + entry) % 4) {
            case 0:
                image.schedule_page[d][e] = pas;  // PAS
                break;
            case 1:
                image.schedule_page[d][e] = kScheduleOff;
                break;
            case 2:
                image.schedule_page[d][e] = pas - 1;  // the last page
                break;
            default:
                image.schedule_page[d][e] = (day * 5 + entry) % pas;
                break;
            }
        }
    }
    image.date_display = 1;
    image.date_range = 5;
    image.date_size = 1;
    image.alarm_mode = 1;
    image.alarm_polarity = 1;
    image.alarm_return = 0;
    image.alarm_display = 0;
    image.alarm_hold_time = "045";
    // A different page for each input: 120, 111, 102 and so on, so swapped inputs would show in a
    // comparison.
    for (int input = 0; input < kConnectorInputs; ++input)
        image.connector_page[static_cast<std::size_t>(input)] = 120 - input * 9;
    image.remote_mode = 2;
    image.connector_input = 1;
    image.power_on_page = pas;  // PAS
    image.font_size_top = 0;
    image.font_size_bottom = 2;
    image.offset_top = 17;
    image.offset_bottom = 97;  // the device takes 0..104
    return image;
}

void save_settings(ConfigImage image, const std::filesystem::path& file)
{
    const SettingsWriteResult written = write_settings_file(image, file);
    ASSERT_TRUE(written.ok) << written.error;
    // Had the writer replaced characters, the file would no longer hold the titles given, and a
    // later comparison would fail far from the cause. An ASSERT leaves only this function; the
    // calling test goes on.
    ASSERT_EQ(written.replaced.characters, 0);
}

void save_glyph_pattern(GlyphSize size, const std::filesystem::path& file)
{
    ConfigImage image = default_image();
    const GlyphGeometry& g = glyph_geometry(size);
    for (int index = 0; index < g.registrations; ++index) {
        std::span<char> glyph = glyph_slot(image, size, index);
        // The registration number in the first three digits, so no two glyphs are alike.
        for (std::size_t digit = 0; digit < glyph.size(); ++digit) {
            // The first three digits are the index in hexadecimal, highest first: 69 is 0x045 and
            // gives 0, 4, 5. The others follow (digit * 7 + index) % 16; since 7 and 16 share no
            // factor, 16 digits in a row take all 16 values.
            const int value = digit < 3
                                  ? (index >> (4 * (2 - static_cast<int>(digit)))) & 0xF
                                  : static_cast<int>((digit * 7 + static_cast<std::size_t>(index)) % 16);
            glyph[digit] = glyph_digit_char(value);
        }
    }
    std::string error;
    ASSERT_TRUE(write_glyph_list_file(image, size, file, &error)) << error;
}

// A file that cannot be opened gives no lines, just like an empty log. Only the newline is cut
// off; a carriage return before it stays in the line.
std::vector<std::string> log_lines(const std::filesystem::path& log)
{
    std::vector<std::string> lines;
    std::ifstream in(log, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> split_frames(std::string_view bytes)
{
    std::vector<std::string> frames;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        // Steps over the CR LF so that it stays with its frame. Bytes after the last one form a
        // frame of their own: "A\r\nB" gives "A\r\n" and "B", so an unfinished frame is visible to
        // the test.
        end = end == std::string_view::npos ? bytes.size() : end + 2;
        frames.emplace_back(bytes.substr(start, end - start));
        start = end;
    }
    return frames;
}

::testing::AssertionResult same_file(const std::filesystem::path& actual,
                                     const std::filesystem::path& expected)
{
    const std::string a = read_bytes(actual);
    const std::string b = read_bytes(expected);
    if (a == b)
        return ::testing::AssertionSuccess();
    const auto [differs, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const auto line = 1 + std::count(a.begin(), differs, '\n');
    return ::testing::AssertionFailure() << actual << " (" << a.size() << " bytes) differs from " << expected
                                         << " (" << b.size() << " bytes) in line " << line;
}

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

}  // namespace tqz::test
