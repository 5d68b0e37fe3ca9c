// The comparisons of the tool: a device against a settings file (diff FILE.dat, send-all
// --verify) and two settings files (diff A.dat B.dat). The comparison is the core's; this
// prints it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli_console.h"
#include "cli_options.h"
#include "core/model/settings_compare.h"

namespace tqz::cli {

// One line per difference on `out`, "NAME: A -> B", each after `prefix`; titles converted
// from Shift-JIS to UTF-8, every value escaped where it is not printable. False when `out` could not be written.
bool print_differences(const std::vector<SettingDifference>& differences, std::FILE* out,
                       const std::string& prefix = {});

// diff A.dat B.dat: 0 when the files hold the same settings, 1 when they differ, 2 when a
// file cannot be read.
int run_diff_files(const Options& options, Console& console);

}  // namespace tqz::cli
