/*
 * Compares two settings files and prints one line for each difference. run_diff_files loads both
 * into images, compares them and hands the result to print_differences. Its exit code tells equal
 * files, differing files and a failed read or write apart.
 */
#include "cli_compare.h"

#include <memory>

#include "cli_runs.h"
#include "cli_text_files.h"
#include "core/link/link_state.h"
#include "core/model/cp932_text.h"
#include "core/model/difference_text.h"
#include "core/model/settings_file.h"

namespace tqz::cli {

bool print_differences(const std::vector<SettingDifference>& differences, std::FILE* out,
                       const std::string& prefix)
{
    const TitleToText title_text = [](std::string_view sjis) { return cp932_to_utf8(sjis); };
    for (const SettingDifference& difference : differences) {
        const std::string line = prefix + shown_difference_line(difference, title_text) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
            return false;
    }
    // Output may still sit in the stream's buffer, so an error such as a full disk can first show
    // here.
    return std::fflush(out) == 0;
}

int run_diff_files(const Options& options, Console& console)
{
    const auto load = [&](const std::string& file, ConfigImage& image) {
        LinkState unused;
        // Both images start from the same state, so a setting that neither reader touches cannot
        // appear as a difference.
        reset_config_image(image, unused);
        if (is_yaml_file(file))
            return load_settings_yaml(file, image, console);
        const SettingsReadResult read = read_settings_file(image, file);
        // The file name is put in front only when the error belongs to a line. Out-of-range values
        // bring a warning, and the comparison still goes ahead.
        if (!read.ok)
            console.line(read.error_line != 0 ? file + ": " + read.error : read.error);
        else if (const std::string warning = out_of_range_warning(read, file); !warning.empty())
            console.line(warning);
        return read.ok;
    };
    const auto a = std::make_unique<ConfigImage>();
    const auto b = std::make_unique<ConfigImage>();
    if (!load(options.file, *a) || !load(options.output, *b))
        return kExitUsage;
    const std::vector<SettingDifference> differences = compare_settings(*a, *b,
                                                                        ComparedSettings::settings_file);
    if (!print_differences(differences, stdout)) {
        console.line("cannot write standard output");
        return kExitUsage;
    }
    return differences.empty() ? kExitOk : kExitFailed;
}

}  // namespace tqz::cli
