// tqz470nrv-cli: the program's transfers from the command line, for scripts and tests.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "cli_compare.h"
#include "cli_console.h"
#include "cli_glyph_files.h"
#include "cli_options.h"
#include "cli_runs.h"
#include "cli_text_files.h"
#include "cli_scan.h"

int main(int argc, char** argv)
{
    using namespace tqz::cli;

    // A closed pipe or socket is an error to report, not a reason to die silently.
    std::signal(SIGPIPE, SIG_IGN);

    // With argc 0 the range is empty; otherwise the program name is skipped, so argc 3 gives two
    // strings.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult parsed = parse_arguments(arguments);
    if (!parsed.options) {
        // A string goes to %s without a length, so the characters of kToolName must end in a null.
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kToolName.data(), parsed.error.c_str(),
                     kToolName.data());
        return kExitUsage;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        const std::string text = usage_text();
        std::fwrite(text.data(), 1, text.size(), stdout);
        // stdout may hold the text in its buffer until here, so a full disk or closed pipe can
        // first show in the flush, and the exit code reports it.
        return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
    }
    if (options.version) {
        std::printf("%s %s\n", kToolName.data(), TQZ_VERSION);
        return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
    }

    // Tested before needs_link(), so a scan takes this path whatever that function says of it.
    if (options.command == CommandKind::scan) {
        QCoreApplication application(argc, argv);
        Console console(false);
        return run_scan(options, console);
    }
    if (!needs_link(options.command)) {
        Console console(false);
        if (options.command == CommandKind::diff_files)
            return run_diff_files(options, console);
        if (options.command == CommandKind::export_text || options.command == CommandKind::import_text)
            return options.command == CommandKind::export_text ? run_export(options, console)
                                                               : run_import(options, console);
        // Whatever command is left runs as run_glyphs_bmp, so a new command without a link needs
        // its own branch above.
        return options.command == CommandKind::glyphs_convert ? run_glyphs_convert(options, console)
                                                              : run_glyphs_bmp(options, console);
    }

    // Created before the console and the run, so it outlives both.
    QCoreApplication application(argc, argv);
    Console console(stderr_is_terminal());
    return run_tool(options, console);
}
