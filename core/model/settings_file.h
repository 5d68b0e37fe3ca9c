// The settings file (".dat"): the device settings of a ConfigImage as text, one value per
// line in a fixed order of 4053 lines, lines ending CR LF. There is no header, version or
// checksum; line k always holds the same field.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/model/config_image.h"

namespace tqz {

inline constexpr int kSettingsFileLines = 4053;

// Title bytes that cannot stand in a line of the file, replaced when the file was written.
struct TitleReplacements {
    int characters = 0;            // how many characters were replaced
    std::vector<int> title_lines;  // title line indexes 0..255 that had any, ascending
};

struct SettingsWriteResult {
    bool ok = false;
    std::string error;        // why the file could not be written; empty on success
    std::string shown_error;  // the same for the operator: "PATH に書き込めません: REASON"
    TitleReplacements replaced;
};

struct SettingsReadResult {
    bool ok = false;
    std::string error;  // why the file was rejected or could not be read; empty on success
    // The same for the operator, naming the line and not the field: "PATH を開けません: REASON",
    // "NAME の 12 行目: 数値ではありません".
    std::string shown_error;
    int error_line = 0;  // line number (from 1) of the rejected value, 0 when none
    int line_count = 0;  // lines the file holds (all of them, also those past the layout)
    // Line numbers (from 1, ascending) of values outside their field's range, each stored as
    // the send carries it (value_as_sent); empty when every value was in range.
    std::vector<int> out_of_range_lines;
    // True after a successful read of a file with fewer lines than the layout.
    bool short_file() const { return ok && line_count < kSettingsFileLines; }
};

// The exact bytes of the settings file for `image`: 4053 lines ending CR LF, integers in plain
// decimal, titles as their bytes ("s" for an empty one), the alarm hold time as its text.
// Title characters that would break a line are replaced as described in settings_file.cpp and
// counted in `replaced` when it is given.
std::string settings_file_bytes(const ConfigImage& image, TitleReplacements* replaced = nullptr);

// Replaces `file` with the settings of `image` (temporary file, flush, rename). data_present
// becomes 0 only when the file was written; on failure the old file stays as it was.
SettingsWriteResult write_settings_file(ConfigImage& image, const std::filesystem::path& file);

// The warning for a file read with values outside their range, naming the file and the
// lines (at most the first ten, then how many more); empty when there were none.
std::string out_of_range_warning(const SettingsReadResult& result, const std::filesystem::path& file);

// What the reader does with a value outside its field's range: store it as the send carries
// it (what the program shows is then what it sends and saves), or as it stands (a reader that
// refuses such a file itself, or a check of the layout). Its line is counted either way.
enum class OutOfRange { as_sent, as_read };

// Loads `file` into `image`. A file that cannot be read or holds a malformed number leaves the
// image completely unchanged. On success data_present becomes 0. A short file is accepted
// (see SettingsReadResult::short_file). A value outside its field's range is stored as
// `out_of_range` says, and its line counted in out_of_range_lines.
SettingsReadResult read_settings_file(ConfigImage& image, const std::filesystem::path& file,
                                      OutOfRange out_of_range = OutOfRange::as_sent);

}  // namespace tqz
