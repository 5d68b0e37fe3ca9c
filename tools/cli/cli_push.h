// push (send-all --listen with --devices): the server role's devices, one after the other.
#pragma once

#include "cli_console.h"
#include "cli_options.h"
#include "core/link/link_trace.h"

namespace tqz::cli {

// Runs the send-all of `options` on each device that connects; one line of result each.
int run_push(const Options& options, Console& console, LinkTrace* trace);

}  // namespace tqz::cli
