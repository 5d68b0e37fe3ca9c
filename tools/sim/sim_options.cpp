#include "sim_options.h"

#include <charconv>
#include <cstdio>

#include "device_model.h"

namespace tqz::sim {

namespace {

std::optional<int> parse_int(std::string_view text, int lo, int hi)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi)
        return std::nullopt;
    return value;
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_firmware_version(std::string_view text)
{
    if (text.size() != 4)
        return false;
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

struct Parser {
    const std::vector<std::string>& arguments;
    std::size_t next = 0;
    std::string error;
    // The value of an option written "--name=value"; empty when it had none.
    std::optional<std::string> inline_value;

    bool fail(std::string text)
    {
        if (error.empty())
            error = std::move(text);
        return false;
    }

    std::optional<std::string> value(std::string_view name)
    {
        if (inline_value) {
            std::string text = std::move(*inline_value);
            inline_value.reset();
            return text;
        }
        if (next >= arguments.size()) {
            fail(std::string(name) + " needs a value");
            return std::nullopt;
        }
        return arguments[next++];
    }

    bool integer(std::string_view name, int lo, int hi, int& field)
    {
        const std::optional<std::string> text = value(name);
        if (!text)
            return false;
        const std::optional<int> number = parse_int(*text, lo, hi);
        if (!number)
            return fail(std::string(name) + ": '" + *text + "' is not a number from " +
                        std::to_string(lo) + " to " + std::to_string(hi));
        field = *number;
        return true;
    }

    bool text(std::string_view name, std::string& field)
    {
        const std::optional<std::string> v = value(name);
        if (!v)
            return false;
        if (v->empty())
            return fail(std::string(name) + " needs a value");
        field = *v;
        return true;
    }
};

bool set_transport(Parser& p, SimOptions& o, Transport transport)
{
    if (o.transport != Transport::none)
        return p.fail("give only one of --tcp-listen, --tcp-connect and --pty");
    o.transport = transport;
    return true;
}

bool parse_host_port(Parser& p, SimOptions& o, const std::string& text)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return p.fail("--tcp-connect: '" + text + "' is not HOST:PORT");
    const std::optional<int> port = parse_int(std::string_view(text).substr(colon + 1), 1, 65535);
    if (!port)
        return p.fail("--tcp-connect: '" + text + "' has no port from 1 to 65535");
    o.connect_host = text.substr(0, colon);
    o.connect_port = *port;
    return true;
}

bool parse_one(Parser& p, SimOptions& o, std::string_view name, bool& count_given,
               bool& fail_with_given)
{
    if (name == "--help" || name == "-h") {
        o.help = true;
        return true;
    }
    if (name == "--tcp-listen")
        return set_transport(p, o, Transport::tcp_listen) &&
               p.integer(name, 0, 65535, o.listen_port);
    if (name == "--bind")
        return p.text(name, o.bind_address);
    if (name == "--tcp-connect") {
        std::string target;
        return set_transport(p, o, Transport::tcp_connect) && p.text(name, target) &&
               parse_host_port(p, o, target);
    }
    if (name == "--count") {
        count_given = true;
        return p.integer(name, 1, kMaxDevices, o.count);
    }
    if (name == "--reconnect")
        return p.integer(name, 1, 3'600'000, o.reconnect_ms);
    if (name == "--pty")
        return set_transport(p, o, Transport::pty) && p.text(name, o.pty_path);
    if (name == "--address") {
        int address = 0;
        if (!p.integer(name, 0, 31, address))
            return false;
        o.address = address;
        return true;
    }
    if (name == "--load")
        return p.text(name, o.load_file);
    if (name == "--log")
        return p.text(name, o.log_file);
    if (name == "--mac") {
        if (!p.text(name, o.mac))
            return false;
        return is_mac_address(o.mac) || p.fail("--mac: '" + o.mac + "' is not XX-XX-XX-XX-XX-XX");
    }
    if (name == "--firmware") {
        if (!p.text(name, o.firmware))
            return false;
        return is_firmware_version(o.firmware) ||
               p.fail("--firmware: '" + o.firmware + "' is not 4 printable characters");
    }
    if (name == "--silent") {
        o.silent = true;
        return true;
    }
    if (name == "--delay")
        return p.integer(name, 0, 600'000, o.delay_ms);
    if (name == "--split") {
        o.split = true;
        return true;
    }
    if (name == "--split-pause")
        return p.integer(name, 1, 60'000, o.split_pause_ms);
    if (name == "--fail-at")
        return p.integer(name, 1, 1'000'000'000, o.fail_at);
    if (name == "--fail-with") {
        fail_with_given = true;
        if (!p.text(name, o.fail_with))
            return false;
        return is_fail_reply(o.fail_with) ||
               p.fail("--fail-with: '" + o.fail_with + "' is not E0, E1, E2, E3, GN or MENU");
    }
    return p.fail("unknown option '" + std::string(name) + "'");
}

}  // namespace

bool is_mac_address(std::string_view text)
{
    if (text.size() != 17)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2 ? text[i] != '-' : !is_hex(text[i]))
            return false;
    }
    return true;
}

ParsedOptions parse_sim_options(const std::vector<std::string>& arguments)
{
    Parser p{arguments, 0, {}, std::nullopt};
    SimOptions o;
    bool count_given = false;
    bool fail_with_given = false;
    bool bind_given = false;
    bool reconnect_given = false;
    while (p.next < arguments.size()) {
        std::string_view name = arguments[p.next++];
        const std::size_t equals = name.find('=');
        if (name.starts_with("--") && equals != std::string_view::npos) {
            p.inline_value = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        bind_given = bind_given || name == "--bind";
        reconnect_given = reconnect_given || name == "--reconnect";
        const bool takes_value = !(name == "--help" || name == "-h" || name == "--silent" ||
                                   name == "--split");
        if (!takes_value && p.inline_value)
            p.fail(std::string(name) + " takes no value");
        if (!parse_one(p, o, name, count_given, fail_with_given) || !p.error.empty())
            return {std::nullopt, p.error};
    }
    if (o.help)
        return {o, {}};
    if (o.transport == Transport::none)
        return {std::nullopt, "give one of --tcp-listen, --tcp-connect and --pty"};
    if (count_given && o.transport != Transport::tcp_connect)
        return {std::nullopt, "--count goes with --tcp-connect"};
    if (reconnect_given && o.transport != Transport::tcp_connect)
        return {std::nullopt, "--reconnect goes with --tcp-connect"};
    if (bind_given && o.transport != Transport::tcp_listen)
        return {std::nullopt, "--bind goes with --tcp-listen"};
    if (fail_with_given && o.fail_at == 0)
        return {std::nullopt, "--fail-with goes with --fail-at"};
    return {o, {}};
}

std::string device_mac_address(const SimOptions& options, int number)
{
    if (!options.mac.empty())
        return options.mac;
    char text[18];
    std::snprintf(text, sizeof text, "02-00-00-00-%02X-%02X", (number >> 8) & 0xFF, number & 0xFF);
    return text;
}

std::string sim_usage()
{
    return R"usage(Usage: tqz470nrv-sim TRANSPORT [OPTIONS]

Simulates one TQZ-470NRV video character superimposer (or several, with --count): keeps
the device's settings, applies every set command (answered "GO"), answers every read
command with the device's reply, and answers unknown or malformed commands with "E3".

Transport (exactly one):
  --tcp-listen PORT      The device listens on PORT (0: any free port) and the program
                         connects to it. The first line on standard output is
                         "listening on ADDRESS:PORT". All connections talk to one device.
  --bind ADDRESS         Address to listen on (default 127.0.0.1).
  --tcp-connect HOST:PORT
                         The devices connect to the program's server role. The first
                         line on standard output is "connecting N devices to HOST:PORT",
                         then "device K connected" as each connection is made.
  --count N              How many devices connect, one after the other (1..256, default
                         1); each is a device of its own with its own settings and the
                         MAC address 02-00-00-00-hh-ll ending in its number.
  --reconnect MS         A device whose connection fails or ends connects again after MS
                         milliseconds. Without it the simulator ends when every
                         connection has ended.
  --pty PATH             Creates a pseudo-terminal for the serial link and makes PATH a
                         symbolic link to its device (an old link at PATH is replaced,
                         the link is removed at exit). The first line on standard output
                         is "pty PATH -> DEVICE".

Device:
  --address N            RS-485 slave address 0..31: only lines beginning with the
                         address or "FF" (broadcast: applied, never answered) are taken,
                         and every reply begins with the address. Without it there is no
                         address in lines or replies (RS-232C, TCP/IP).
  --load FILE.dat        Initial settings from a settings file.
  --mac XX-XX-XX-XX-XX-XX
                         The MAC address the device reports (default 02-00-00-00-00-01).
  --firmware X.XX        The firmware version it reports (4 characters, default 1.00).
  --log FILE             Appends every received line to FILE, one line each, with CR, LF
                         and backslash written as \r, \n and \\. A line dropped as too
                         long is logged as "(overlong line dropped)".

Faults, for testing the program:
  --silent               Apply commands but never answer.
  --delay MS             Answer MS milliseconds late.
  --split                Send each reply in two writes, with a pause between them.
  --split-pause MS       The pause of --split (default 50).
  --fail-at N            Do not apply the N-th command (counting from 1 every line
                         addressed to this device, broadcasts included) and answer it
                         with the reply of --fail-with instead.
  --fail-with WORD       E0, E1, E2, E3 (default), GN or MENU.

Device behaviour worth knowing:
  - A line may be at most 1024 bytes with its CR LF; a longer one is dropped and
    answered "E3". A line must end in CR LF.
  - Page numbers of the schedule, the power-on page and the display page must lie within
    the device's own page mode (001..128 in 2-line mode); titles, title positions,
    switching times and connector pages take 001..256. Changing the page mode keeps what
    means PAS as PAS; schedule pages the new mode lacks become off, a power-on or display
    page it lacks becomes page 1.
  - A glyph read ("RFBMx" + code) of a code that belongs to no registration of that size
    answers an empty glyph (all "0"): the simulator has no font.
  - "G" nnn "P" nnn "I" nn puts the device code of registration nnn into the title.
  - Extra reads for checking the device: "RP" (display page), "RIDO" (display on/off),
    "RVLBC" (video-loss background).

  -h, --help             This text.

Exit status: 0 after SIGTERM or SIGINT, or when every --tcp-connect connection has
ended; 1 when the transport, the log or the settings file fails (also when no
--tcp-connect device could connect at all); 2 for a wrong command line.
)usage";
}

}  // namespace tqz::sim
