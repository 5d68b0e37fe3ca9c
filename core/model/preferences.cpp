#include "core/model/preferences.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/link/link_state.h"
#include "core/model/atomic_file.h"
#include "core/model/config_image.h"

namespace tqz {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Values read as integers are cut to 9 characters first, as the Windows version read them
// into a 10-byte buffer.
constexpr std::size_t kIntegerValueChars = 9;
constexpr std::size_t kPortNumberChars = 5;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are ASCII; bytes outside it compare exactly.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ascii_lower);
    return result;
}

// One line of the file, as offsets into its text so that a rewrite can keep every byte that
// is not the changed value.
struct ProfileLine {
    enum class Kind { other, section, entry };
    Kind kind = Kind::other;
    std::size_t key_begin = 0;    // entry: first byte that is not white space
    std::size_t content_end = 0;  // where the line end (LF or CR LF) starts
    std::size_t end = 0;          // after the line end
    std::string_view name;        // section: its name without surrounding white space
};

// Splits any bytes into lines and recognises "[section]" headers and entries (lines holding
// an '='). Lines starting with ';' are comments; anything else is kept and ignored.
std::vector<ProfileLine> parse_profile(std::string_view text)
{
    std::vector<ProfileLine> lines;
    std::size_t begin = 0;
    if (text.starts_with(kUtf8Bom))
        begin = kUtf8Bom.size();
    while (begin < text.size()) {
        ProfileLine line;
        const std::size_t lf = text.find('\n', begin);
        line.end = lf == std::string_view::npos ? text.size() : lf + 1;
        line.content_end = lf == std::string_view::npos ? text.size() : lf;
        if (lf != std::string_view::npos && line.content_end > begin && text[line.content_end - 1] == '\r')
            --line.content_end;

        const std::string_view content = text.substr(begin, line.content_end - begin);
        const std::string_view stripped = trim(content);
        if (stripped.starts_with('[')) {
            const std::size_t close = stripped.find(']');
            if (close != std::string_view::npos) {
                line.kind = ProfileLine::Kind::section;
                line.name = trim(stripped.substr(1, close - 1));
            }
        } else if (!stripped.empty() && !stripped.starts_with(';') &&
                   stripped.find('=') != std::string_view::npos) {
            line.kind = ProfileLine::Kind::entry;
            line.key_begin = static_cast<std::size_t>(stripped.data() - text.data());
        }
        lines.push_back(line);
        begin = line.end;
    }
    return lines;
}

struct ValueSpan {
    std::size_t begin = 0;  // the value without surrounding white space
    std::size_t end = 0;
};

// Whether `line` is an entry of `key`: the key, optional white space, '=', and the value.
// The key is compared as a whole rather than cut at the line's first '=', because host keys
// of entries 130..139 hold an '=' themselves ("ip=0_0"); for every other key the two are the
// same.
std::optional<ValueSpan> match_entry(std::string_view text, const ProfileLine& line, std::string_view key)
{
    if (line.kind != ProfileLine::Kind::entry || key.empty() ||
        line.content_end - line.key_begin < key.size() ||
        !same_name(text.substr(line.key_begin, key.size()), key))
        return std::nullopt;
    std::size_t pos = line.key_begin + key.size();
    while (pos < line.content_end && is_space(text[pos]))
        ++pos;
    if (pos == line.content_end || text[pos] != '=')
        return std::nullopt;
    ValueSpan value{pos + 1, line.content_end};
    while (value.begin < value.end && is_space(text[value.begin]))
        ++value.begin;
    while (value.end > value.begin && is_space(text[value.end - 1]))
        --value.end;
    return value;
}

// Where a section stands among the lines: its header and the lines up to the next header.
// Only the first section of a name counts, as with the Windows profile functions.
struct SectionSpan {
    std::size_t header = 0;
    std::size_t end = 0;  // index of the next header, or the number of lines
};

std::optional<SectionSpan> find_section(const std::vector<ProfileLine>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != ProfileLine::Kind::section || !same_name(lines[i].name, section))
            continue;
        SectionSpan span{i, i + 1};
        while (span.end < lines.size() && lines[span.end].kind != ProfileLine::Kind::section)
            ++span.end;
        return span;
    }
    return std::nullopt;
}

struct EntryMatch {
    std::size_t line = 0;
    ValueSpan value;
};

// The first entry of `key` in the section; a later duplicate is neither read nor rewritten.
std::optional<EntryMatch> find_entry(std::string_view text, const std::vector<ProfileLine>& lines,
                                     const SectionSpan& span, std::string_view key)
{
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (const auto value = match_entry(text, lines[i], key))
            return EntryMatch{i, *value};
    }
    return std::nullopt;
}

// The values of the preferences section. Start-up looks up over a thousand keys, so the
// entries are indexed once: every key shorter than kIndexedKeyChars that a line can match
// (the text before each of its '=') is entered, the first line of a key winning. Longer keys,
// which the program does not use, are looked up line by line.
class PreferenceValues {
public:
    explicit PreferenceValues(const std::filesystem::path& file)
    {
        std::string ignored;
        text_ = read_whole_file(file, &ignored).value_or(std::string());
        lines_ = parse_profile(text_);
        section_ = find_section(lines_, kPreferencesSection);
        if (!section_)
            return;
        const std::string_view text = text_;
        for (std::size_t i = section_->header + 1; i < section_->end; ++i) {
            const ProfileLine& line = lines_[i];
            if (line.kind != ProfileLine::Kind::entry)
                continue;
            // Each later '=' gives a longer key, so the loop ends after kIndexedKeyChars turns.
            for (std::size_t equals = text.find('=', line.key_begin); equals < line.content_end;
                 equals = text.find('=', equals + 1)) {
                const std::string_view key = trim(text.substr(line.key_begin, equals - line.key_begin));
                if (key.size() >= kIndexedKeyChars)
                    break;
                if (const auto value = match_entry(text, line, key))
                    index_.try_emplace(lowered(key), *value);
            }
        }
    }
    PreferenceValues(const PreferenceValues&) = delete;
    PreferenceValues& operator=(const PreferenceValues&) = delete;

    std::optional<std::string_view> find(std::string_view key) const
    {
        if (!section_)
            return std::nullopt;
        std::optional<ValueSpan> value;
        if (key.size() < kIndexedKeyChars) {
            if (const auto found = index_.find(lowered(key)); found != index_.end())
                value = found->second;
        } else if (const auto match = find_entry(text_, lines_, *section_, key)) {
            value = match->value;
        }
        if (!value)
            return std::nullopt;
        return std::string_view(text_).substr(value->begin, value->end - value->begin);
    }

    // The value cut to `max_chars`, or `fallback` when the key is missing.
    std::string_view text(std::string_view key, std::string_view fallback, std::size_t max_chars) const
    {
        return find(key).value_or(fallback).substr(0, max_chars);
    }

    int integer(std::string_view key) const { return preference_to_int(text(key, "0", kIntegerValueChars)); }

private:
    static constexpr std::size_t kIndexedKeyChars = 64;

    std::string text_;
    std::vector<ProfileLine> lines_;
    std::optional<SectionSpan> section_;
    std::unordered_map<std::string, ValueSpan> index_;
};

std::optional<std::string> check_entry(std::string_view key, std::string_view value)
{
    const auto breaks = [](char c) { return c == '\n' || c == '\r' || c == '\0'; };
    if (key.empty() || trim(key) != key)
        return "the key is empty or has white space around it";
    if (std::any_of(key.begin(), key.end(), breaks) || key.front() == '[' || key.front() == ';' ||
        key.front() == '=')
        return "the key cannot be written as a key";
    if (std::any_of(value.begin(), value.end(), breaks))
        return "the value holds a line break";
    if (trim(value) != value)
        return "the value has white space around it";
    return std::nullopt;
}

// `text` with the value of `key` in `section` set to `value`; only the bytes of that value
// change, or a new line (and a section header) is inserted.
std::string with_entry(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value)
{
    const std::vector<ProfileLine> lines = parse_profile(text);
    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    const std::optional<SectionSpan> span = find_section(lines, section);
    if (!span) {
        result = text;
        if (!result.empty() && result.back() != '\n')
            result += kLineEnd;
        result.append("[").append(section).append("]").append(kLineEnd);
        result.append(key).append("=").append(value).append(kLineEnd);
        return result;
    }

    if (const std::optional<EntryMatch> entry = find_entry(text, lines, *span, key)) {
        result.append(text.substr(0, entry->value.begin));
        result.append(value);
        result.append(text.substr(entry->value.end));
        return result;
    }

    // A new key goes after the last entry of the section (so that comments or blank lines
    // before the next header stay with that header), or right after the header.
    std::size_t after = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        if (lines[i].kind == ProfileLine::Kind::entry)
            after = i;
    }
    const ProfileLine& previous = lines[after];
    result.append(text.substr(0, previous.end));
    if (previous.end == previous.content_end)  // the file's last line, without a line end
        result += kLineEnd;
    result.append(key).append("=").append(value).append(kLineEnd);
    result.append(text.substr(previous.end));
    return result;
}

int zero_or_one(int value)
{
    return value == 1 ? 1 : 0;
}

}  // namespace

std::string host_key(int entry, int byte_index)
{
    std::string key = "ip00_0";
    key[2] = static_cast<char>('0' + entry / 10);
    key[3] = static_cast<char>('0' + entry % 10);
    key[5] = static_cast<char>('0' + byte_index);
    return key;
}

int preference_to_int(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (is_space(text[i]) || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate towards the sign so that INT_MIN itself is reached without overflow.
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (negative) {
            if (value < (lowest + digit) / 10)
                return lowest;
            value = value * 10 - digit;
        } else {
            if (value > (highest - digit) / 10)
                return highest;
            value = value * 10 + digit;
        }
    }
    return value;
}

void read_preferences(LinkState& link, ConfigImage& image, const std::filesystem::path& file)
{
    const PreferenceValues values(file);

    link.com_port = values.integer(kKeyComPort);
    link.rs_control = values.integer(kKeyRsControl);
    // Only 0 and 1 name an interface or a role; anything else a hand-edited file holds reads
    // as 0, as a value that is not a number does, so that every link stays reachable from
    // the menus.
    link.interface_kind = zero_or_one(values.integer(kKeyInterface));
    image.port_number = std::string(values.text(kKeyPortNumber, "09004", kPortNumberChars));
    link.client_server = zero_or_one(values.integer(kKeyClientServer));
    // Read as stored; the dialogs using it check it against the list.
    link.select_number = values.integer(kKeySelectNumber);
    // The table holds kMaxHosts entries; a larger count is read as that many.
    link.list_count = std::clamp(values.integer(kKeyListCount), 0, kMaxHosts);
    link.listen_address = std::string(values.text(kKeyListenAddress, "", std::string_view::npos));
    link.allow_devices = std::string(values.text(kKeyAllowDevices, "", std::string_view::npos));

    for (int entry = 0; entry < kMaxHosts; ++entry) {
        Ipv4& host = link.host_list[static_cast<std::size_t>(entry)];
        for (int byte = 0; byte < 4; ++byte) {
            // Entries past the count are not part of the list: stale keys of a longer list
            // left in the file are not read, and those entries are cleared.
            const int value = entry < link.list_count ? values.integer(host_key(entry, byte)) : 0;
            host[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value & 0xFF);
        }
    }
}

std::optional<std::string> read_preference(const std::filesystem::path& file, std::string_view key)
{
    const PreferenceValues values(file);
    if (const auto value = values.find(key))
        return std::string(*value);
    return std::nullopt;
}

PreferenceWriteResult write_preference(const std::filesystem::path& file, std::string_view key,
                                       std::string_view value)
{
    return write_preferences(file, {{std::string(key), std::string(value)}});
}

PreferenceWriteResult write_preferences(const std::filesystem::path& file, const PreferenceEntries& entries)
{
    PreferenceWriteResult result;
    for (const auto& [key, value] : entries) {
        if (const auto problem = check_entry(key, value)) {
            result.error = "cannot write key \"" + key + "\": " + *problem;
            return result;
        }
    }

    // A file that is missing is created; one that exists but cannot be read is left alone
    // rather than replaced by a file holding these keys only.
    std::string text;
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (ec) {
        result.error = "cannot read " + file.string() + ": " + ec.message();
        return result;
    }
    if (exists) {
        std::string reason;
        std::optional<std::string> bytes = read_whole_file(file, &reason);
        if (!bytes) {
            result.error = "cannot read " + file.string() + ": " + reason;
            return result;
        }
        text = std::move(*bytes);
    }

    for (const auto& [key, value] : entries)
        text = with_entry(text, kPreferencesSection, key, value);
    if (const auto failure = write_file_atomically(file, text)) {
        result.error = "cannot write " + file.string() + ": " + *failure;
        return result;
    }
    result.ok = true;
    return result;
}

bool is_storable_preference(std::string_view value)
{
    return !check_entry("key", value).has_value();
}

PreferenceWriteResult write_preference(const std::filesystem::path& file, std::string_view key, int value)
{
    return write_preference(file, key, std::to_string(value));
}

}  // namespace tqz
