/*
 * Reads the command line and supplies the help and version texts. asks_help_or_version is a quick
 * scan of the raw arguments, while parse_program_arguments does the full reading and stops at the
 * first error. What was parsed before an error stays set, so error has to be looked at before the
 * other fields.
 */
#include "gui/app/program_arguments.h"

ProgramArguments parse_program_arguments(const std::vector<std::string>& arguments)
{
    ProgramArguments parsed;
    bool options_end = false;
    for (const std::string& argument : arguments) {
        if (!options_end && argument == "--") {
            options_end = true;
            continue;
        }
        if (!options_end && (argument == "--help" || argument == "-h")) {
            parsed.help = true;
            continue;
        }
        if (!options_end && (argument == "--version" || argument == "-v")) {
            parsed.version = true;
            continue;
        }
        // A lone "-" counts as a file name, and after "--" so does a name like "-x.dat".
        if (!options_end && argument.size() > 1 && argument[0] == '-') {
            parsed.error = "unknown option '" + argument + "'";
            return parsed;
        }
        if (!parsed.file.empty()) {
            parsed.error = "one settings file only, not also '" + argument + "'";
            return parsed;
        }
        // Refused because an empty file field stands for no file given, which the test above
        // relies on.
        if (argument.empty()) {
            parsed.error = "an empty file name";
            return parsed;
        }
        parsed.file = argument;
    }
    return parsed;
}

bool asks_help_or_version(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        // After "--" even "--help" is a file name. True does not promise a valid line: "--bogus
        // --help" passes here, and the parser then reports "--bogus".
        if (argument == "--")
            return false;
        if (argument == "--help" || argument == "-h" || argument == "--version" || argument == "-v")
            return true;
    }
    return false;
}

std::string program_help_text()
{
    return "Usage: tqz470nrv [OPTIONS] [FILE.dat]\n"
           "The configuration program of the TQZ-470NRV video character superimposer: edit every\n"
           "setting, send it over RS-232C/RS-485 or TCP/IP, read it back, keep it in settings files\n"
           "and draw user-defined characters.\n"
           "\n"
           "  FILE.dat       open this settings file at start; when the program runs already,\n"
           "                 its window comes to the front and opens the file\n"
           "  -h, --help     print this help and end\n"
           "  -v, --version  print the version and end\n"
           "\n"
           "Preferences: $XDG_CONFIG_HOME/tqz470nrv.ini (~/.config/tqz470nrv.ini).\n"
           "See tqz470nrv(1), tqz470nrv-sim(1) and tqz470nrv-cli(1).\n";
}

std::string program_version_text()
{
    // Starting from a std::string makes + join the texts; two plain literals cannot be added.
    return std::string("tqz470nrv ") + TQZ_VERSION_TEXT + "\n";
}
