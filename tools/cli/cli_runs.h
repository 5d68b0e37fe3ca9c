// The commands of the tool on the core: the send-all and read-all runs, one command line, and
// the glyph runs, paced and paired with their replies as the program does it.
#pragma once

#include "cli_console.h"
#include "cli_options.h"

namespace tqz::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the device answered an error, did not answer, ...
inline constexpr int kExitUsage = 2;   // usage and file errors

// Reads the input file, opens the link, runs the command, writes the output file.
int run_tool(const Options& options, Console& console);

}  // namespace tqz::cli
