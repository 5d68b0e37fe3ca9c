/*
 * Turns the argument list into a checked SimOptions, or into the message for the first thing found
 * wrong. parse_sim_options() has the command line parser split the arguments by option_table(),
 * then a Reader converts each found option and writes it into the options, stopping at the first
 * refusal. After that come the parser's own fault, --help and the rules that tie options to one
 * another, in that order. The Reader's "given" flags tell those rules what the values alone
 * cannot. The remaining functions supply the MAC addresses and the help text.
 */
#include "sim_options.h"

#include <charconv>
#include <cstdio>

#include "command_line.h"
#include "device_model.h"
#include "core/link/device_scan.h"

namespace tqz::sim {

namespace {

// The whole text must be one decimal number in lo..hi. from_chars() skips no blanks and takes no
// plus sign, and it stops at the first character that does not fit: "80x" gives 80 with ptr on the
// x, which is not the end, so it is refused. A number too large for an int comes back as an error
// in ec.
std::optional<int> parse_int(std::string_view text, int lo, int hi)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi)
        return std::nullopt;
    return value;
}

bool is_firmware_version(std::string_view text)
{
    if (text.size() != 4)
        return false;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, they fail the second. Non-ASCII text is refused either way.
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Tells the parser which options exist and which take a value: the names in the loop do, the ones
// before it do not. A name added here also needs its branch in Reader::read(), which otherwise
// answers "unknown option".
QList<QCommandLineOption> option_table()
{
    QList<QCommandLineOption> table{
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
        QCommandLineOption(QStringLiteral("silent")), QCommandLineOption(QStringLiteral("split"))};
    for (const char* name :
         {"tcp-listen", "bind", "idle-timeout", "tcp-connect", "count", "reconnect", "pty", "address", "load",
          "log", "mac", "firmware", "delay", "split-pause", "fail-at", "fail-with", "ignore-set", "baud"})
        table.append(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALUE")));
    return table;
}

// Fills the options from the command line's options, in the order they were typed; the
// first wrong one makes `error`.
class Reader {
public:
    explicit Reader(SimOptions& options) : o_(options) {}

    // False means that error is set and the options are not to be used, as a field may already
    // have been written. In the && chains the left side goes first, so a second transport is
    // refused before its value is looked at.
    bool read(const tools::FoundOption& found)
    {
        name_ = "--" + found.name;
        // Points into found, so integer() and text() may use it only during this call.
        value_ = &found.value;
        const std::string& n = found.name;
        if (n == "h" || n == "help") {
            o_.help = true;
            return true;
        }
        if (n == "tcp-listen")
            return transport(Transport::tcp_listen) && integer(0, 65535, o_.listen_port);
        if (n == "bind") {
            bind_given = true;
            return text(o_.bind_address);
        }
        if (n == "idle-timeout") {
            idle_timeout_given = true;
            return integer(0, 86'400, o_.idle_timeout_s);
        }
        if (n == "tcp-connect") {
            std::string target;
            return transport(Transport::tcp_connect) && text(target) && host_port(target);
        }
        if (n == "count") {
            count_given = true;
            return integer(1, kMaxDevices, o_.count);
        }
        if (n == "reconnect") {
            reconnect_given = true;
            return integer(1, 3'600'000, o_.reconnect_ms);
        }
        if (n == "pty")
            return transport(Transport::pty) && text(o_.pty_path);
        if (n == "address") {
            // integer() fills an int, while the field is an optional that stays empty without the
            // option; address 0 is a valid one and cannot stand for "none".
            int address = 0;
            if (!integer(0, 31, address))
                return false;
            o_.address = address;
            return true;
        }
        if (n == "load")
            return text(o_.load_file);
        if (n == "log")
            return text(o_.log_file);
        if (n == "mac")
            return text(o_.mac) &&
                   (is_mac_address(o_.mac) || fail("--mac: '" + o_.mac + "' is not XX-XX-XX-XX-XX-XX"));
        if (n == "firmware")
            return text(o_.firmware) &&
                   (is_firmware_version(o_.firmware) ||
                    fail("--firmware: '" + o_.firmware + "' is not 4 printable characters"));
        if (n == "silent") {
            o_.silent = true;
            return true;
        }
        if (n == "delay")
            return integer(0, 600'000, o_.delay_ms);
        if (n == "split") {
            o_.split = true;
            return true;
        }
        if (n == "split-pause")
            return integer(1, 60'000, o_.split_pause_ms);
        // Starts at 1, which leaves 0 to mean that the option was not given; the check of
        // --fail-with relies on it.
        if (n == "fail-at")
            return integer(1, 1'000'000'000, o_.fail_at);
        if (n == "fail-with") {
            fail_with_given = true;
            return text(o_.fail_with) &&
                   (is_fail_reply(o_.fail_with) ||
                    fail("--fail-with: '" + o_.fail_with + "' is not E0, E1, E2, E3, GN or MENU"));
        }
        if (n == "ignore-set")
            return text(o_.ignore_set);
        if (n == "baud")
            return integer(kMinBaud, kMaxBaud, o_.baud);
        return fail("unknown option '" + name_ + "'");
    }

    // The message of the refused option; parse_sim_options() takes it when read() returns false.
    std::string error;
    bool count_given = false;
    bool fail_with_given = false;
    bool bind_given = false;
    bool idle_timeout_given = false;
    bool reconnect_given = false;

private:
    // Returns false so that a caller can set the message and refuse in one expression, also behind
    // ||.
    bool fail(std::string text)
    {
        error = std::move(text);
        return false;
    }

    // Leaves the field alone when the number is refused. The limits passed in are also the ones
    // named in the message.
    bool integer(int lo, int hi, int& field)
    {
        const std::optional<int> number = parse_int(*value_, lo, hi);
        if (!number)
            return fail(name_ + ": '" + *value_ + "' is not a number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        field = *number;
        return true;
    }

    // An empty value, as in --log=, is refused. An empty load_file, log_file, mac or firmware
    // therefore means that the option was not given.
    bool text(std::string& field)
    {
        if (value_->empty())
            return fail(name_ + " needs a value");
        field = *value_;
        return true;
    }

    // Anything but none means that a transport was read before; giving the same one twice is
    // refused as well.
    bool transport(Transport transport)
    {
        if (o_.transport != Transport::none)
            return fail("give only one of --tcp-listen, --tcp-connect and --pty");
        o_.transport = transport;
        return true;
    }

    bool host_port(const std::string& text)
    {
        // The last colon divides, so the host may contain colons itself: "[::1]:5000" gives the
        // host "[::1]" and the port 5000. A colon at position 0 would leave the host empty.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos || colon == 0)
            return fail("--tcp-connect: '" + text + "' is not HOST:PORT");
        // With nothing after the colon the view is empty, and parse_int() refuses it.
        const std::optional<int> port = parse_int(std::string_view(text).substr(colon + 1), 1, 65535);
        if (!port)
            return fail("--tcp-connect: '" + text + "' has no port from 1 to 65535");
        o_.connect_host = text.substr(0, colon);
        o_.connect_port = *port;
        return true;
    }

    SimOptions& o_;
    std::string name_;                    // the option being read, with its dashes
    const std::string* value_ = nullptr;  // and its value
};

}  // namespace

bool is_mac_address(std::string_view text)
{
    return is_mac_address_text(text);  // as the tool's scan takes it
}

ParsedOptions parse_sim_options(const std::vector<std::string>& arguments)
{
    tools::CommandLine command_line(option_table(), false);
    const std::optional<tools::CommandLineFault> fault = command_line.parse(arguments);
    SimOptions o;
    Reader reader(o);
    // Values are checked before the parser's fault is looked at, so a wrong value among the
    // options found is the one reported.
    for (const tools::FoundOption& found : command_line.options()) {
        if (!reader.read(found))
            return {std::nullopt, reader.error};
    }
    if (fault) {
        switch (fault->kind) {
        case tools::CommandLineFault::Kind::missing_value:
            return {std::nullopt, fault->option + " needs a value"};
        case tools::CommandLineFault::Kind::unexpected_value:
            return {std::nullopt, fault->option + " takes no value"};
        case tools::CommandLineFault::Kind::unknown_option:
            // Leaves the switch for the return below it, which also serves a kind that has no
            // case.
            break;
        }
        return {std::nullopt, "unknown option '" + fault->option + "'"};
    }
    // Comes before the checks below, so that --help works without a transport. A fault or a wrong
    // value has already returned.
    if (o.help)
        return {o, {}};
    if (o.transport == Transport::none)
        return {std::nullopt, "give one of --tcp-listen, --tcp-connect and --pty"};
    // These checks wait until the options are all read, so it does not matter whether --count is
    // typed before or after --tcp-connect.
    if (reader.count_given && o.transport != Transport::tcp_connect)
        return {std::nullopt, "--count goes with --tcp-connect"};
    if (reader.reconnect_given && o.transport != Transport::tcp_connect)
        return {std::nullopt, "--reconnect goes with --tcp-connect"};
    if (reader.bind_given && o.transport != Transport::tcp_listen)
        return {std::nullopt, "--bind goes with --tcp-listen"};
    if (reader.idle_timeout_given && o.transport != Transport::tcp_listen)
        return {std::nullopt, "--idle-timeout goes with --tcp-listen"};
    if (reader.fail_with_given && o.fail_at == 0)
        return {std::nullopt, "--fail-with goes with --fail-at"};
    return {o, {}};
}

std::string device_mac_address(const SimOptions& options, int number)
{
    // With --mac every device gets the same address, whatever its number.
    if (!options.mac.empty())
        return options.mac;
    // Six pairs and five dashes are 17 characters, plus the terminating null.
    char text[18];
    // The number goes high byte first: device 1 ends in 00-01, device 255 in 00-FF and device 256
    // in 01-00, so numbers up to kMaxDevices stay distinct.
    std::snprintf(text, sizeof text, "02-00-00-00-%02X-%02X", (number >> 8) & 0xFF, number & 0xFF);
    return text;
}

std::string sim_usage()
{
    // The raw string needs its delimiter because the text itself has a parenthesis followed by a
    // quote, after "dropped", which would end a plain one. The literal is broken where constants
    // are inserted. Other limits and defaults, such as 1..256 for --count, 60 for --idle-timeout
    // and 50 for --split-pause, are typed into the text and must be changed along with
    // kMaxDevices, SimOptions and Reader::read().
    return R"usage(Usage: tqz470nrv-sim TRANSPORT [OPTIONS]

Simulates one TQZ-470NRV video character superimposer (or several, with --count): keeps
the device's settings, applies every set command (answered "GO"), answers every read
command with the device's reply, and answers unknown or malformed commands with "E3".

Transport (exactly one):
  --tcp-listen PORT      The device listens on PORT (0: any free port) and the program
                         connects to it. The first line on standard output is
                         "listening on ADDRESS:PORT". All connections talk to one device;
                         at most )usage" +
           std::to_string(kMaxListenConnections) +
           R"usage( are served at a time, a further one is closed at once.
  --bind ADDRESS         Address to listen on (default 127.0.0.1).
  --idle-timeout S       A connection that sends nothing for S seconds is closed, so
                         that silent peers cannot hold every place (0..86400, default
                         60; 0: never).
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
  --log FILE             Appends every received line to FILE, one line each, escaped as
                         the tool's trace escapes bytes: \r, \n, \t and \\, and \xNN for
                         every other byte that is not printable ASCII. A line dropped as too
                         long is logged as "(overlong line dropped)". A named pipe
                         needs a reader when the simulator starts; lines it does not
                         take in time are left out and counted, never waited for.
  --baud RATE            Be a serial line at RATE bits a second ()usage" +
           std::to_string(kMinBaud) + ".." + std::to_string(kMaxBaud) +
           R"usage(), 11 bits a
                         character (8E1), on every transport: a command is taken when its
                         last byte would have arrived, and each byte of a reply leaves when
                         the one before it has passed, after --delay and --split. Every
                         connection is a line of its own. Received bytes more than 64 KiB
                         ahead of the line are lost, as in an overrun.

Faults, for testing the program:
  --silent               Apply commands but never answer.
  --delay MS             Answer MS milliseconds late.
  --split                Send each reply in two writes, with a pause between them.
  --split-pause MS       The pause of --split (default 50).
  --fail-at N            Do not apply the N-th command (counting from 1 every line
                         addressed to this device, broadcasts included) and answer it
                         with the reply of --fail-with instead.
  --fail-with WORD       E0, E1, E2, E3 (default), GN or MENU.
  --ignore-set PREFIX    Answer every command that begins with PREFIX (after the
                         RS-485 address) with "GO" but do not apply it: the device
                         takes the setting and keeps its old value (e.g. CA005 for the
                         title of line 5, AP for the alarm polarity).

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
