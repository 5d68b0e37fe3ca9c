// The driver's files: the input read before the link opens, the output written after a run.
#include "cli_driver.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "cli_glyph_files.h"
#include "cli_runs.h"
#include "cli_text_files.h"
#include "core/glyphs/glyph_list_file.h"
#include "core/model/backup_files.h"
#include "core/model/settings_file.h"

namespace tqz::cli {

namespace {

namespace fs = std::filesystem;

// Whether `file` can be replaced, so that a long run does not end in a file error.
std::optional<std::string> output_problem(const std::string& file)
{
    // With an error_code the filesystem calls report a failure as false and do not throw.
    std::error_code ec;
    const fs::path path(file);
    if (fs::is_directory(path, ec))
        return file + " is a folder";
    // A bare name such as "a.dat" has an empty parent path, so the current folder is checked;
    // "out/a.dat" gives "out".
    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::is_directory(folder, ec))
        return "cannot write " + file + ": the folder " + folder.string() + " does not exist";
    // Asks about the folder and leaves the file itself unopened, so an existing file is not
    // touched by the check.
    if (access(folder.c_str(), W_OK) != 0)
        return "cannot write " + file + ": " + std::strerror(errno);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> folder_problem(const std::string& folder)
{
    std::error_code ec;
    // The return value is ignored because it is false for a folder that exists already; the
    // is_directory test decides.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return "cannot make the folder " + folder +
               (ec ? ": " + ec.message() : std::string(": a file is in the way"));
    if (access(folder.c_str(), W_OK) != 0)
        return "cannot write into " + folder + ": " + std::strerror(errno);
    return std::nullopt;
}

int Driver::load_input()
{
    return load_command_input(options_, *image_, console_);
}

// A free function, so options_ and console_ are parameters here and not the driver's members. It
// fills `image` in place, and after kExitUsage the image may be partly read and must not be sent.
int load_command_input(const Options& options_, ConfigImage& image, Console& console_)
{
    switch (options_.command) {
    case CommandKind::send_all:
    case CommandKind::diff_device: {
        // Checked ahead of the settings file, so an unusable backup folder is reported before
        // anything is read.
        if (!options_.backup_dir.empty()) {
            if (const auto problem = backup_folder_problem(options_.backup_dir)) {
                console_.line("--backup: " + *problem);
                return kExitUsage;
            }
        }
        // The YAML loader gets the console for its own messages; the short-file and range warnings
        // below belong to the other format.
        if (is_yaml_file(options_.file))
            return load_settings_yaml(options_.file, image, console_) ? kExitOk : kExitUsage;
        const SettingsReadResult read = read_settings_file(image, options_.file);
        if (!read.ok) {
            // A line number of 0 means the error is tied to no line, and its text is then printed
            // without the file name in front.
            console_.line(read.error_line != 0 ? options_.file + ": " + read.error : read.error);
            return kExitUsage;
        }
        // Only a warning: the status stays kExitOk, so a send-all goes on with an image that is
        // part file and part defaults.
        if (read.short_file()) {
            console_.line(
                options_.file + " holds " + std::to_string(read.line_count) + " of the " +
                std::to_string(kSettingsFileLines) +
                " lines; the settings past its end keep their defaults, the titles there are empty");
        }
        // Also no reason to stop; an empty text means there is nothing to warn about.
        if (const std::string warning = out_of_range_warning(read, options_.file); !warning.empty())
            console_.line(warning);
        return kExitOk;
    }
    case CommandKind::glyphs_register:
        // The loader's result is passed on as the exit status.
        return load_glyph_list_of_size(image, options_.glyph_size, options_.file, console_);
    case CommandKind::read_all:
    case CommandKind::glyphs_read:
        // A folder is created now, before the link opens, whereas a single output file is only
        // checked and is first written by write_output.
        if (reads_into_folder(options_)) {
            if (options_.link == LinkKind::dry_run)
                return kExitOk;  // nothing is written
            if (const auto problem = folder_problem(options_.file)) {
                console_.line(*problem);
                return kExitUsage;
            }
        } else if (options_.link != LinkKind::dry_run) {
            if (const auto problem = output_problem(options_.file)) {
                console_.line(*problem);
                return kExitUsage;
            }
        }
        return kExitOk;
    case CommandKind::send_line:
    case CommandKind::glyphs_convert:
    case CommandKind::glyphs_bmp:
    case CommandKind::diff_files:
    case CommandKind::scan:
    case CommandKind::export_text:
    case CommandKind::import_text:
    case CommandKind::none:
        // These commands need nothing prepared here. They are listed without a default label, so a
        // compiler that checks switches can point out a new CommandKind.
        break;
    }
    return kExitOk;
}

// Called by run only after a completed run without failures, so the image holds a whole read.
// Commands other than the two reads fall through to kExitOk.
int Driver::write_output()
{
    if (dry_run())
        return kExitOk;  // nothing was read
    if (options_.command == CommandKind::read_all) {
        // The address is passed with its port, so two devices behind one host can be told apart:
        // port 5000 adds "-5000" to the host's name. taken_names_ is null unless set_taken_names
        // was called.
        const std::string file = reads_into_folder(options_)
                                     ? record_.folder_file(options_, address_for_file(true), taken_names_)
                                     : options_.file;
        if (!record_.write_read_file(*image_, file))
            return kExitUsage;
    } else if (options_.command == CommandKind::glyphs_read) {
        std::string error;
        // The writer hands its reason back through `error`, and the console line is made here.
        if (!write_glyph_list_file(*image_, options_.glyph_size, options_.file, &error)) {
            console_.line("cannot write " + options_.file + ": " + error);
            return kExitUsage;
        }
    }
    return kExitOk;
}

}  // namespace tqz::cli
