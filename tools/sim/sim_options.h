// The simulator's command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tqz::sim {

enum class Transport { none, tcp_listen, tcp_connect, pty };

struct SimOptions {
    Transport transport = Transport::none;

    // --tcp-listen PORT [--bind ADDRESS]
    int listen_port = 0;
    std::string bind_address = "127.0.0.1";
    // --idle-timeout S: a connection of --tcp-listen that sends nothing for S seconds is
    // closed, so that silent peers cannot hold every slot; 0: never.
    int idle_timeout_s = 60;
    // --tcp-connect HOST:PORT [--count N] [--reconnect MS]
    std::string connect_host;
    int connect_port = 0;
    int count = 1;
    int reconnect_ms = 0;  // 0: a device whose connection ends stays away
    // --pty PATH
    std::string pty_path;

    std::optional<int> address;  // --address N, RS-485 slave address 0..31
    std::string load_file;       // --load FILE.dat
    std::string log_file;        // --log FILE
    std::string mac;             // --mac, empty: the default (numbered per device)
    std::string firmware;        // --firmware, empty: the default

    // Faults.
    bool silent = false;           // --silent
    int delay_ms = 0;              // --delay MS
    bool split = false;            // --split
    int split_pause_ms = 50;       // --split-pause MS
    int fail_at = 0;               // --fail-at N
    std::string fail_with = "E3";  // --fail-with WORD
    std::string ignore_set;        // --ignore-set PREFIX
    int baud = 0;                  // --baud RATE, 0: replies at once

    bool help = false;
};

struct ParsedOptions {
    std::optional<SimOptions> options;  // nullopt: `error` says why
    std::string error;
};

inline constexpr int kMaxDevices = 256;
// The rates --baud takes, in bits a second.
inline constexpr int kMinBaud = 50;
inline constexpr int kMaxBaud = 4'000'000;
// Connections --tcp-listen serves at the same time; a further one is closed at once.
inline constexpr int kMaxListenConnections = 16;
// Connections the system queues for --tcp-listen before they are taken: a burst of
// connect-and-reset (a port scan) is refused by the system, not left to time out.
inline constexpr int kListenBacklog = 128;

// The arguments after the program name. "--name value" and "--name=value" are both taken.
ParsedOptions parse_sim_options(const std::vector<std::string>& arguments);

// The text of --help.
std::string sim_usage();

// The MAC address of device `number` (1-based): --mac when given, else 02-00-00-00-hh-ll
// with the number in the last two bytes, so that every simulated device has its own.
std::string device_mac_address(const SimOptions& options, int number);

// "XX-XX-XX-XX-XX-XX" with hexadecimal digits.
bool is_mac_address(std::string_view text);

}  // namespace tqz::sim
