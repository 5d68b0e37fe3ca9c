// push with --jobs J above 1: up to J devices at once on the one thread, each a PushJob, the
// sockets waited for with poll; the order of the results is the core's PushSchedule.
#pragma once

#include "cli_console.h"
#include "cli_links.h"
#include "cli_options.h"
#include "core/link/link_trace.h"

namespace tqz::cli {

// Exit status as run_push's.
int run_parallel_push(const Options& options, Console& console, LinkTrace* trace, DeviceListener& listener);

}  // namespace tqz::cli
