// The driver's command switch, the link it opens and the link state it sets up.
#include "cli_driver.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "cli_runs.h"
#include "core/link/bulk_run.h"
#include "core/link/command_link.h"

namespace tqz::cli {

// Splits the reply time-out into kTimeoutTicks ticks, rounded to the nearest millisecond and never
// below 1. With 27 ticks, 2700 ms gives (2700 + 13) / 27 = 100 ms, while 10 ms would give 0 and is
// raised to 1. The initializer reads timeout_ms_, so that member has to stay declared before
// tick_. The options and the console are kept by reference and must outlive the driver. io_ stays
// empty unless a push hands over its link.
Driver::Driver(const Options& options, Console& console, LinkTrace* trace, PushedDevice device)
    : options_(options), console_(console), period_ms_(effective_period_ms(options)),
      timeout_ms_(effective_timeout_ms(options)),
      tick_(std::max(1, (timeout_ms_ + kTimeoutTicks / 2) / kTimeoutTicks)), trace_(trace),
      record_([&console](const std::string& text) { console.line(text); }), io_(std::move(device.link)),
      slot_(device.slot), peer_(std::move(device.peer))
{
}

int Driver::run()
{
    reset_link_state(link_);
    reset_config_image(*image_, link_);
    // The input is read before a link opens, so a file that cannot be read ends the run with no
    // device contacted.
    if (const int status = load_input(); status != kExitOk)
        return status;
    if (const int status = open_link(); status != kExitOk)
        return options_.command == CommandKind::diff_device ? kExitUsage : status;  // diff: 1 is "differ"

    // Has to come before the switch: run_backup and the folder name of a read-all use what the
    // device tells here. identify clears stop_ and the owed replies when it ends, so silence here
    // does not stop the run below.
    if (wants_identity())
        identify();
    bool completed = false;
    // send_line and diff_device return a status of their own and skip the shared ending below the
    // switch; the other runs only set `completed`.
    switch (options_.command) {
    case CommandKind::send_line:
        return run_send_line();
    case CommandKind::diff_device:
        return run_diff();
    case CommandKind::send_all:
        if (!options_.backup_dir.empty() && !run_backup())
            return kExitFailed;  // nothing sent
        completed = run_settings(true);
        // verify reads the device again over the same link, so it is skipped once the send was
        // stopped. It returns true even when it finds differences; those are counted in record_
        // and change the exit status at the end.
        if (completed && !stop_ && options_.verify && !dry_run())
            completed = verify();
        break;
    case CommandKind::read_all:
        completed = run_settings(false);
        break;
    case CommandKind::glyphs_read:
        completed = run_glyphs(GlyphBulkMode::read_all);
        break;
    case CommandKind::glyphs_register:
        completed = run_glyphs(GlyphBulkMode::register_all);
        break;
    case CommandKind::glyphs_convert:
    case CommandKind::glyphs_bmp:
    case CommandKind::diff_files:
    case CommandKind::export_text:
    case CommandKind::import_text:
    case CommandKind::scan:
    case CommandKind::none:
        return kExitUsage;
    }
    console_.end_progress();
    // Set when a report could not be written, for instance by verify. The status is then
    // kExitUsage even though the settings were already sent.
    if (output_failed_)
        return kExitUsage;
    // A stopped or failed read writes nothing, so an output file from an earlier run keeps its
    // contents.
    if (completed && record_.failures() == 0) {
        if (const int status = write_output(); status != kExitOk)
            return status;
    }
    return record_.failures() == 0 && record_.differences() == 0 && completed && !record_.problem_seen()
               ? kExitOk
               : kExitFailed;
}

// ---------------------------------------------------------------------------------------
// The link

int Driver::open_link()
{
    // The link of a push is connected already: nothing is opened and the trace gets no names here,
    // but the session and the link state are set up as for any other link.
    if (io_) {  // a device of a push
        session_ = std::unique_ptr<Session>(
            new Session{*image_, link_, *io_, record_.prompter(), trace_, &record_});
        set_up_link_state();
        return kExitOk;
    }
    OpenResult opened;
    switch (options_.link) {
    case LinkKind::tcp_client:
        opened = open_tcp_client(options_.host, options_.port, timeout_ms_);
        break;
    case LinkKind::tcp_server:
        opened = open_tcp_server(options_.host, options_.port, options_.allowed, kAcceptWaitMs, timeout_ms_,
                                 console_);
        break;
    case LinkKind::serial:
        opened = open_serial(options_.serial_device, timeout_ms_);
        break;
    case LinkKind::dry_run:
        opened = open_dry_run(stdout);
        break;
    case LinkKind::none:
        return kExitUsage;
    }
    // The opener decides the exit status along with the text, and the session stays unset, so
    // nothing may be sent after this.
    if (!opened.link) {
        console_.line(opened.error);
        return opened.exit_status;
    }
    io_ = std::move(opened.link);
    if (trace_) {
        trace_->set_serial_name("serial " + (dry_run() ? std::string("(dry run)") : options_.serial_device));
        trace_->set_tcp_peer(options_.host + ":" + std::to_string(options_.port));
    }
    // Built only after io_ has its link, because the session is given *io_.
    session_ = std::unique_ptr<Session>(
        new Session{*image_, link_, *io_, record_.prompter(), trace_, &record_});
    set_up_link_state();
    return kExitOk;
}

// Runs once per driver for opened and pushed links alike, after io_ is set, since it asks io_ for
// its kind.
void Driver::set_up_link_state()
{
    link_.rs_control = options_.rs485_address ? 1 : 0;
    link_.tcp_reply_wait_ms = timeout_ms_;  // counted from each send
    link_.target_address = options_.rs485_address.value_or(0);
    // is_rs485 judges by link_, so the RS-485 fields are filled in first.
    io_->set_rs485(is_rs485(link_));
    if (tcp()) {
        link_.interface_kind = 1;
        const bool server = options_.link == LinkKind::tcp_server;
        link_.client_server = server ? 1 : 0;
        // The server role's device sits in its slot (1 unless a push has many); the client
        // role uses host 0.
        link_.select_number = server ? slot_ : 0;
        if (server) {
            // slot_ is used directly as the index, so it must lie within the client table.
            link_.clients[static_cast<std::size_t>(slot_)].in_use = true;
            link_.clients[static_cast<std::size_t>(slot_)].address = peer_;
        }
        // Holds for both roles, as the connection exists by the time this runs.
        link_.tcp_connected = 1;
    } else {
        // Every link that is not TCP/IP ends here, the dry run included.
        link_.interface_kind = 0;
    }
}

}  // namespace tqz::cli
