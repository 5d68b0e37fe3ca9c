#include "core/model/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/model/atomic_file.h"
#include "core/model/sent_values.h"

namespace tqz {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEmptyTitle = "s";
constexpr std::string_view kFullWidthSpace = "\x81\x40";
constexpr std::size_t kHoldTimeChars = 3;

// The layout of the file, in line order. The writer, the checking pass and the storing pass
// of the reader all walk this one function, so they cannot disagree about which line holds
// which field. `Image` is ConfigImage or const ConfigImage.
template <class Image, class Visitor>
void visit_rows(Image& image, Visitor& visit)
{
    for (auto& value : image.title_position)
        visit.integer(value, "title_position");
    for (std::size_t i = 0; i < image.page_title.size(); ++i)
        visit.title(image.page_title[i], static_cast<int>(i));
    visit.integer(image.offset_top, "offset_top");
    visit.integer(image.offset_bottom, "offset_bottom");
    for (auto& value : image.auto_switch_time)
        visit.integer(value, "auto_switch_time");
    for (auto& value : image.char_colour)
        visit.integer(value, "char_colour");
    for (auto& value : image.edge_colour)
        visit.integer(value, "edge_colour");
    for (auto& value : image.background_fill)
        visit.integer(value, "background_fill");
    for (auto& value : image.char_level)
        visit.integer(value, "char_level");
    visit.integer(image.date_display, "date_display");
    visit.integer(image.date_range, "date_range");
    visit.integer(image.date_size, "date_size");
    // The schedule day by day, within a day entry 0 to 23.
    for (auto& day : image.schedule_hour) {
        for (auto& value : day)
            visit.integer(value, "schedule_hour");
    }
    for (auto& day : image.schedule_minute) {
        for (auto& value : day)
            visit.integer(value, "schedule_minute");
    }
    for (auto& day : image.schedule_page) {
        for (auto& value : day)
            visit.integer(value, "schedule_page");
    }
    visit.integer(image.alarm_mode, "alarm_mode");
    visit.integer(image.alarm_polarity, "alarm_polarity");
    visit.integer(image.alarm_return, "alarm_return");
    visit.integer(image.alarm_display, "alarm_display");
    visit.hold_time(image.alarm_hold_time);
    for (auto& value : image.connector_page)
        visit.integer(value, "connector_page");
    visit.integer(image.remote_mode, "remote_mode");
    visit.integer(image.connector_input, "connector_input");
    visit.integer(image.power_on_page, "power_on_page");
    visit.integer(image.page_mode, "page_mode");
    visit.integer(image.font_size_top, "font_size_top");
    visit.integer(image.font_size_bottom, "font_size_bottom");
    visit.integer(image.video_loss_background, "video_loss_background");
    visit.integer(image.eth_subnet_class, "eth_subnet_class");
    visit.integer(image.eth_connection_try, "eth_connection_try");
    visit.integer(image.eth_keep_alive, "eth_keep_alive");
    visit.integer(image.eth_time_register, "eth_time_register");
}

bool breaks_line(char c)
{
    return c == '\n' || c == '\r' || c == '\0';
}

// One title as its line. A title read back from the device may hold two-byte codes that are
// not Shift-JIS (user-defined characters, first byte 0x00..0x13 at an even offset); the second
// byte of such a pair can be 0x00, 0x0A or 0x0D, which cannot stand in a text line (and a zero
// would end the title for any reader that treats it as a C string). Such a pair is written as
// a full-width space, so the file keeps its line structure; any other stray byte of that kind
// becomes a half-width space. Returns the number of characters replaced.
int append_title(std::string& out, const std::string& title)
{
    if (title.empty()) {
        out += kEmptyTitle;
        return 0;
    }
    // The slot holds 59 bytes; more could not be read back anyway.
    const std::size_t length = std::min(title.size(), kTitleMaxStoredBytes);
    int replaced = 0;
    std::size_t i = 0;
    while (i < length) {
        const auto byte = static_cast<unsigned char>(title[i]);
        if (i % 2 == 0 && byte <= 0x13 && i + 1 < length) {
            if (breaks_line(title[i]) || breaks_line(title[i + 1])) {
                out += kFullWidthSpace;
                ++replaced;
            } else {
                out.append(title, i, 2);
            }
            i += 2;
            continue;
        }
        if (breaks_line(title[i])) {
            out += ' ';
            ++replaced;
        } else {
            out += title[i];
        }
        ++i;
    }
    return replaced;
}

struct Writer {
    std::string out;
    TitleReplacements replaced;

    void integer(std::int32_t value, const char*)
    {
        out += std::to_string(value);  // same digits as "%d"
        out += kLineEnd;
    }
    void title(const std::string& title, int index)
    {
        const int count = append_title(out, title);
        if (count > 0) {
            replaced.characters += count;
            replaced.title_lines.push_back(index);
        }
        out += kLineEnd;
    }
    void hold_time(const std::string& text)
    {
        // The field holds three characters; it ends early at a byte that would end the line.
        const std::size_t limit = std::min(text.size(), kHoldTimeChars);
        std::size_t length = 0;
        while (length < limit && !breaks_line(text[length]))
            ++length;
        out.append(text, 0, length);
        out += kLineEnd;
    }
};

// The first kSettingsFileLines lines without their line ends, and the number of all lines;
// lines past the layout are counted and otherwise ignored. A line ends at LF; a CR before the
// LF belongs to the line end, so CR LF and LF-only files read the same. A last line without a
// line end (or with only the CR of one) still counts. Each line is one value: nothing is read across a line end.
struct SplitFile {
    std::vector<std::string_view> lines;
    int line_count = 0;
};

SplitFile split_lines(std::string_view bytes)
{
    SplitFile split;
    split.lines.reserve(kSettingsFileLines);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        if (split.line_count < kSettingsFileLines) {
            std::string_view line = bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            split.lines.push_back(line);
        }
        if (split.line_count < std::numeric_limits<int>::max())
            ++split.line_count;
        start = next;
    }
    return split;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// What is wrong with an integer line, for the log ("a whole number is expected") and for
// the operator ("数値ではありません").
struct LineProblem {
    const char* why = "";
    const char* shown = "";
};

// An integer line: optional spaces or tabs around an optionally signed decimal number that
// fits in 32 bits. Nothing else is accepted; `problem` says what was wrong.
std::optional<std::int32_t> parse_integer_line(std::string_view line, LineProblem& problem)
{
    while (!line.empty() && is_blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back()))
        line.remove_suffix(1);
    if (line.empty()) {
        problem = {"a number is expected but the line is empty", "数値の行が空です"};
        return std::nullopt;
    }
    std::string_view digits = line;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        problem = {"a whole number is expected", "数値ではありません"};
        return std::nullopt;
    }
    // Parse the magnitude with room for INT32_MIN, then apply the sign.
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    const std::int64_t value = negative ? -magnitude : magnitude;
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    if (error != std::errc{} || end != digits.data() + digits.size() || value < lowest || value > highest) {
        problem = {"the number is too large", "数値が大きすぎます"};
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// First pass of a read: every integer line present must parse. Nothing is stored.
struct Checker {
    explicit Checker(const std::vector<std::string_view>& file_lines) : lines(file_lines) {}

    const std::vector<std::string_view>& lines;
    std::size_t index = 0;
    int error_line = 0;
    std::string error;
    std::string shown;

    void integer(const std::int32_t&, const char* name)
    {
        if (error_line == 0 && index < lines.size()) {
            LineProblem problem;
            if (!parse_integer_line(lines[index], problem)) {
                error_line = static_cast<int>(index) + 1;
                error = "line " + std::to_string(error_line) + " (" + name + "): " + problem.why;
                shown = std::to_string(error_line) + " 行目: " + problem.shown;
            }
        }
        ++index;
    }
    void title(const std::string&, int) { ++index; }
    void hold_time(const std::string&) { ++index; }
};

// Second pass, run only when the checker found nothing wrong.
struct Loader {
    Loader(const std::vector<std::string_view>& file_lines, OutOfRange out_of_range)
        : lines(file_lines), as_sent(out_of_range == OutOfRange::as_sent)
    {
    }

    const std::vector<std::string_view>& lines;
    const bool as_sent;
    std::size_t index = 0;
    std::vector<int> out_of_range_lines;

    // Integers past the end of a short file keep their values. A value outside its field's
    // range has its line noted, and is stored as the send would carry it (`as_sent`).
    void integer(std::int32_t& value, const char* name)
    {
        if (index < lines.size()) {
            LineProblem unused;
            const std::int32_t read = parse_integer_line(lines[index], unused).value_or(value);
            const std::int32_t sent = value_as_sent(name, read);
            if (sent != read)
                out_of_range_lines.push_back(static_cast<int>(index) + 1);
            value = as_sent ? sent : read;
        }
        ++index;
    }
    // A title is the line's bytes, cut to the 59 bytes of the slot; the rest of an overlong
    // line is dropped (the next line is still the next field). "s" is the empty title, and
    // titles past the end of a short file become empty.
    void title(std::string& title, int)
    {
        if (index < lines.size() && lines[index] != kEmptyTitle)
            title.assign(lines[index].substr(0, kTitleMaxStoredBytes));
        else
            title.clear();
        ++index;
    }
    // The hold time is text: the first three characters of its line, up to a byte that cannot
    // stand in a line (as the writer ends it). Past the end of a short file it keeps its
    // value, like the integers around it.
    void hold_time(std::string& text)
    {
        if (index < lines.size()) {
            const std::string_view field = lines[index].substr(0, kHoldTimeChars);
            std::size_t length = 0;
            while (length < field.size() && !breaks_line(field[length]))
                ++length;
            text.assign(field.substr(0, length));
        }
        ++index;
    }
};

}  // namespace

std::string settings_file_bytes(const ConfigImage& image, TitleReplacements* replaced)
{
    Writer writer;
    writer.out.reserve(24 * 1024);
    visit_rows(image, writer);
    if (replaced != nullptr)
        *replaced = std::move(writer.replaced);
    return std::move(writer.out);
}

SettingsWriteResult write_settings_file(ConfigImage& image, const std::filesystem::path& file)
{
    SettingsWriteResult result;
    const std::string bytes = settings_file_bytes(image, &result.replaced);
    if (const auto failure = write_file_atomically(file, bytes)) {
        result.error = "cannot write " + file.string() + ": " + *failure;
        result.shown_error = file.string() + " に書き込めません: " + *failure;
        return result;
    }
    result.ok = true;
    image.data_present = 0;
    return result;
}

SettingsReadResult read_settings_file(ConfigImage& image, const std::filesystem::path& file,
                                      OutOfRange out_of_range)
{
    SettingsReadResult result;
    std::string reason;
    const std::optional<std::string> bytes = read_whole_file(file, &reason);
    if (!bytes) {
        result.error = "cannot open " + file.string() + ": " + reason;
        result.shown_error = file.string() + " を開けません: " + reason;
        return result;
    }
    const SplitFile split = split_lines(*bytes);
    result.line_count = split.line_count;

    // Check every line before storing anything, so a rejected file changes nothing. (The
    // image itself is not copied: it is large, and reply decoders may write fields the file
    // does not hold while this runs.)
    Checker checker{split.lines};
    visit_rows(std::as_const(image), checker);
    if (checker.error_line != 0) {
        result.error = checker.error;
        result.error_line = checker.error_line;
        result.shown_error = file.filename().string() + " の " + checker.shown;
        return result;
    }

    Loader loader{split.lines, out_of_range};
    visit_rows(image, loader);
    image.data_present = 0;
    result.ok = true;
    result.out_of_range_lines = std::move(loader.out_of_range_lines);
    return result;
}

std::string out_of_range_warning(const SettingsReadResult& result, const std::filesystem::path& file)
{
    const std::vector<int>& lines = result.out_of_range_lines;
    if (lines.empty())
        return {};
    constexpr std::size_t kNamed = 10;
    std::string text = file.string() + ": " + std::to_string(lines.size()) +
                       (lines.size() == 1 ? " value is" : " values are") +
                       " outside the range of the setting and " + (lines.size() == 1 ? "was" : "were") +
                       " changed to the value a send gives the device (line" +
                       (lines.size() == 1 ? " " : "s ");
    for (std::size_t i = 0; i < lines.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    if (lines.size() > kNamed)
        text += " and " + std::to_string(lines.size() - kNamed) + " more";
    return text + ")";
}

}  // namespace tqz
