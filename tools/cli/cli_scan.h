// scan CIDR: the devices on a network, one line each ("ADDRESS:PORT  VERSION  MAC") or, with
// --json, one JSON document.
#pragma once

#include "cli_console.h"
#include "cli_options.h"

namespace tqz::cli {

// 0 when a device was found, 1 when none was, 2 for a network that cannot be scanned.
int run_scan(const Options& options, Console& console);

}  // namespace tqz::cli
