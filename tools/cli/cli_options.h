// The command line of the tool: which link, how it is paced, and what to do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/glyphs/glyph_model.h"
#include "core/link/peer_allow_list.h"

namespace tqz::cli {

enum class LinkKind { none, tcp_client, tcp_server, serial, dry_run };
enum class CommandKind {
    none,
    send_all,
    read_all,
    send_line,
    glyphs_read,
    glyphs_register,
    diff_device,  // diff FILE.dat: the device against a settings file
    scan,         // scan CIDR: the devices on a network
    glyphs_convert,
    glyphs_bmp,
    diff_files,   // these need no link
    export_text,  // export FILE.dat OUT.yaml | OUT.csv
    import_text,  // import IN.yaml | IN.csv OUT.dat [--into BASE.dat]
};

inline constexpr int kDefaultDevicePort = 9004;

// Commands that work on files alone (and scan, which makes links of its own).
bool needs_link(CommandKind command);

struct Options {
    LinkKind link = LinkKind::none;
    std::string host;  // --tcp: the device; --listen: the local address, empty for any
    int port = 0;      // --listen 0: any free port, printed once listening
    std::string serial_device;

    std::optional<int> rs485_address;  // 0..31, or kBroadcastAddress
    std::optional<int> period_ms;
    std::optional<int> timeout_ms;
    bool verify = false;     // send-all: read everything back afterwards and compare
    std::string trace_file;  // --trace: every frame and reply, one line each
    int devices = 0;         // --listen with --devices N: push send-all to N devices
    int jobs = 8;            // --jobs J: devices of a push worked on at once
    bool jobs_given = false;
    // --allow: the devices --listen takes (addresses and networks), empty: every device.
    PeerAllowList allowed;
    bool allow_given = false;

    bool json = false;                   // --json: one JSON document on standard output
    std::string backup_dir;              // send-all --backup DIR: read the device into DIR first
    int scan_port = kDefaultDevicePort;  // scan --port P

    CommandKind command = CommandKind::none;
    std::string file;  // send-all FILE, read-all OUT (a folder when it ends in "/"), glyphs ... FILE/OUT,
                       // scan CIDR
    std::string line;  // send LINE, without CR LF
    GlyphSize glyph_size = GlyphSize::large;
    std::string output;     // glyphs convert IN OUT, glyphs bmp FILE NUMBER OUT, diff A B: B
    int glyph_number = 0;   // glyphs bmp: the registration number, from 1
    std::string into_file;  // import --into: the settings file the import starts from

    bool help = false;
    bool version = false;
};

// read-all into a folder: one file per device, named by its MAC address.
bool reads_into_folder(const Options& options);

struct ParseResult {
    std::optional<Options> options;  // nullopt: `error` says what is wrong
    std::string error;
};

// The arguments after the program name.
ParseResult parse_arguments(const std::vector<std::string>& arguments);

// The text of --help.
std::string usage_text();

// The pacing of the command's run when --period is not given: the period of the dialog that
// runs it in the program; 0 on a dry run, which has no device to pace for.
int effective_period_ms(const Options& options);
// The reply wait: --timeout, else 27 ticks of 100 ms on serial and 3000 ms on TCP/IP.
int effective_timeout_ms(const Options& options);

inline constexpr int kSerialTimeoutMs = 2700;
inline constexpr int kTcpTimeoutMs = 3000;
inline constexpr int kAcceptWaitMs = 60000;  // --listen: how long to wait for the device

}  // namespace tqz::cli
