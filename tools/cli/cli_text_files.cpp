/*
 * Converts between settings files and text: YAML for all settings, CSV for the titles only. Each
 * command picks the format by file extension, fills an image that starts from the defaults, and
 * writes the output only after the input was read and accepted. Messages go to the console, and
 * each failure of an export or import ends in kExitUsage.
 */
#include "cli_text_files.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "cli_run_record.h"
#include "cli_runs.h"
#include "core/model/atomic_file.h"
#include "core/model/settings_file.h"
#include "core/model/settings_yaml.h"
#include "core/model/titles_csv.h"

namespace tqz::cli {

namespace {

// `extension` must be given in lower case, as only the file's tail is lowered: "A.CSV" matches
// ".csv". A name that is nothing but the extension does not match.
bool has_extension(const std::string& file, std::string_view extension)
{
    if (file.size() <= extension.size())
        return false;
    std::string tail = file.substr(file.size() - extension.size());
    // The unsigned char matters: tolower is undefined for the negative values that bytes above 127
    // can have as plain char.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == extension;
}

bool is_csv_file(const std::string& file)
{
    return has_extension(file, ".csv");
}

// A settings file, with the messages diff and send-all give.
bool load_dat(const std::string& file, ConfigImage& image, Console& console)
{
    const SettingsReadResult read = read_settings_file(image, file);
    if (!read.ok) {
        // An error tied to a line gets the file's name in front; with line number 0 the error is
        // printed as it stands.
        console.line(read.error_line != 0 ? file + ": " + read.error : read.error);
        return false;
    }
    // A short file is only warned about and still accepted.
    if (read.short_file())
        console.line(file + " holds " + std::to_string(read.line_count) + " of the " +
                     std::to_string(kSettingsFileLines) +
                     " lines; the settings past its end keep their defaults, the titles there are empty");
    return true;
}

// Prints the errors of a refused import; the warning of what it left out otherwise.
bool report(const std::string& file, const TextImportResult& result, const std::string& kept_by,
            Console& console)
{
    // Errors come first, and a refused import returns before the counts below, which only matter
    // when the image is used.
    for (const TextImportError& error : result.errors)
        console.line(import_error_line(file, error));
    if (result.more_errors)
        console.line(file + ": more errors follow; the first " + std::to_string(kMaxImportErrors) +
                     " are shown");
    if (!result.ok) {
        console.line(file + ": nothing was written");
        return false;
    }
    if (result.missing > 0)
        console.line(file + ": " + std::to_string(result.missing) + " setting(s) not in the file keep " +
                     kept_by);
    if (result.unchecked > 0)
        console.line(file + ": " + std::to_string(result.unchecked) +
                     " value(s) marked !unchecked were taken as they stand");
    return true;
}

std::optional<std::string> read_text(const std::string& file, Console& console)
{
    std::string reason;
    std::optional<std::string> text = read_whole_file(file, &reason);
    if (!text)
        console.line("cannot open " + file + ": " + reason);
    return text;
}

}  // namespace

bool is_yaml_file(const std::string& file)
{
    return has_extension(file, ".yaml") || has_extension(file, ".yml");
}

bool load_settings_yaml(const std::string& file, ConfigImage& image, Console& console)
{
    const std::optional<std::string> text = read_text(file, console);
    if (!text)
        return false;
    // The image is expected to hold the defaults on entry, since the message says that settings
    // missing from the file keep them.
    return report(file, import_settings_yaml(*text, image), "their defaults", console);
}

int run_export(const Options& options, Console& console)
{
    const bool yaml = is_yaml_file(options.output);
    // Checked before the input is opened, so a wrong output name is reported first.
    if (!yaml && !is_csv_file(options.output)) {
        console.line("export writes OUT.yaml (every setting) or OUT.csv (the titles), not " + options.output);
        return kExitUsage;
    }
    const auto image = default_image();
    if (!load_dat(options.file, *image, console))
        return kExitUsage;
    const std::string text = yaml ? settings_yaml(*image) : titles_csv(*image);
    if (yaml) {
        // The export must give the file back: read it once before it is written.
        const auto back = default_image();
        const TextImportResult check = import_settings_yaml(text, *back);
        // The two images are compared by the bytes of the settings files they would give, so the
        // check covers what a later import would write. The second image starts from the defaults:
        // a setting the YAML left out shows up as a difference unless it has its default value.
        // CSV is not checked this way, as it holds the titles alone.
        if (!check.ok || settings_file_bytes(*back) != settings_file_bytes(*image)) {
            console.line("export: the YAML of " + options.file + " would not give the same file back; " +
                         "nothing was written");
            return kExitUsage;
        }
        if (check.unchecked > 0)
            console.line(options.output + ": " + std::to_string(check.unchecked) +
                         " value(s) no dialog could give are written as !unchecked");
    }
    // The result holds a value only on failure, and that value is the reason.
    if (const auto failure = write_file_atomically(options.output, text)) {
        console.line("cannot write " + options.output + ": " + *failure);
        return kExitUsage;
    }
    return kExitOk;
}

int run_import(const Options& options, Console& console)
{
    const bool yaml = is_yaml_file(options.file);
    if (!yaml && !is_csv_file(options.file)) {
        console.line("import reads IN.yaml (every setting) or IN.csv (the titles), not " + options.file);
        return kExitUsage;
    }
    auto image = default_image();
    // Loaded before the text is imported, so that the text overrides it and whatever the text does
    // not name keeps the value of this file. Without such a file the defaults play that part.
    if (!options.into_file.empty() && !load_dat(options.into_file, *image, console))
        return kExitUsage;
    const std::optional<std::string> text = read_text(options.file, console);
    if (!text)
        return kExitUsage;
    const TextImportResult result = yaml ? import_settings_yaml(*text, *image)
                                         : import_titles_csv(*text, *image);
    const std::string kept_by = options.into_file.empty() ? "their defaults"
                                                          : "the values of " + options.into_file;
    // Must come before the write: import_settings_yaml and import_titles_csv work on the image
    // directly, and this return keeps a refused import from reaching the output file.
    if (!report(options.file, result, kept_by, console))
        return kExitUsage;
    const SettingsWriteResult written = write_settings_file(*image, options.output);
    if (!written.ok) {
        console.line(written.error);
        return kExitUsage;
    }
    // Replaced characters are only a warning here; the file stands and the exit status stays
    // kExitOk.
    if (written.replaced.characters > 0)
        console.line(
            options.output + ": " + std::to_string(written.replaced.characters) +
            " character(s) of titles that cannot stand in a line of a settings file were replaced by spaces");
    return kExitOk;
}

}  // namespace tqz::cli
