/*
 * Turns the command line of the tool into one checked Options value, or into a single error text
 * for the user. parse_arguments() drives it: each option found goes through read_option(), the
 * positional words go through read_command(), and then rules on which options and commands may be
 * combined are applied. Two facts travel beside Options during this: how many link options were
 * typed, and whether the scan port was. The effective_ functions are for use afterwards, filling
 * in a period or timeout that the user left out, and usage_text() is the help the options are
 * described in.
 */
#include "cli_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "command_line.h"
#include "core/glyphs/glyph_transfer.h"
#include "core/link/bulk_steps.h"
#include "core/link/link_state.h"

namespace tqz::cli {

namespace {

// Upper limit shared by --period and --timeout: 3,600,000 ms is one hour. It has seven digits, so
// it stays within what parse_number() accepts.
constexpr int kMaxMilliseconds = 3'600'000;

// Plain decimal digits only, within [lowest, highest].
std::optional<int> parse_number(std::string_view text, int lowest, int highest)
{
    // The nine digit cap is what makes the conversion below unable to overflow: the largest text
    // let through is 999999999, which fits a 32-bit int. The cap counts characters, not value, so
    // "0000000080" is refused while "0080" gives 80. The empty test must stay, since all_of is
    // true for an empty range. Signs and spaces fail the digit test, so "-1" and "+5" give
    // nullopt.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    // The result code is not looked at because the checks above leave it no way to fail: at least
    // one digit, digits alone, and a value that fits.
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// "HOST:PORT", "[IPv6]:PORT"; with `port_only_allowed`, also a bare "PORT".
bool parse_endpoint(std::string_view text, bool port_only_allowed, int lowest_port, std::string& host,
                    int& port)
{
    std::string_view host_part;
    // Starts as the whole text, so a bare "9004" with no colon falls through both branches below
    // and is read as the port, with the host left empty.
    std::string_view port_part = text;
    if (!text.empty() && text.front() == '[') {
        // For "[::1]:9004" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, "::1", and the port starts at index 6, "9004". The brackets themselves do not
        // reach the host.
        const std::size_t close = text.find(']');
        // The size test has to come before text[close + 1] is read: in "[::1]" the bracket is the
        // last character and there is nothing after it. With "[::1]:" the port part is empty,
        // which parse_number() refuses further down.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        host_part = text.substr(1, close - 1);
        port_part = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host_part = text.substr(0, colon);
        port_part = text.substr(colon + 1);
        // The split is at the last colon, so an unbracketed "fe80::1" would otherwise be taken as
        // host "fe80:" and port 1. A colon left over in the host shows that this happened.
        if (host_part.find(':') != std::string_view::npos)
            return false;  // an IPv6 address needs its brackets
    } else if (!port_only_allowed) {
        return false;
    }
    // ":9004" has a colon but no host. That is refused for --tcp, which needs somewhere to connect
    // to, and accepted for --listen, where it means the same as a bare "9004".
    if (!port_only_allowed && host_part.empty())
        return false;
    const std::optional<int> value = parse_number(port_part, lowest_port, 65535);
    if (!value)
        return false;
    // Both outputs are written after the last check, so a false return leaves the caller's host
    // and port as they were.
    host.assign(host_part);
    port = *value;
    return true;
}

// The match is exact and case-sensitive: "Large" or "l" gives nullopt, and read_command() turns
// that into its error message.
std::optional<GlyphSize> parse_size(std::string_view text)
{
    if (text == "large")
        return GlyphSize::large;
    if (text == "medium")
        return GlyphSize::medium;
    if (text == "small")
        return GlyphSize::small;
    return std::nullopt;
}

// Builds the failure form of ParseResult: no options and a reason. The success form used in
// parse_arguments() is the reverse, options with an empty error text.
ParseResult fail(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// Declares the options the parser accepts and which of them take a value. The names have to match
// the strings read_option() compares against. The value names such as "HOST:PORT" are labels, and
// the values are checked in read_option().
QList<QCommandLineOption> option_table()
{
    const auto with_value = [](const char* name, const char* value) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(value));
    };
    return {QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
            QCommandLineOption(QStringLiteral("version")),
            QCommandLineOption(QStringLiteral("dry-run")),
            with_value("tcp", "HOST:PORT"),
            with_value("listen", "[ADDR:]PORT"),
            with_value("serial", "DEVICE"),
            with_value("rs485", "ADDR"),
            with_value("period", "MS"),
            with_value("timeout", "MS"),
            QCommandLineOption(QStringLiteral("verify")),
            with_value("trace", "FILE"),
            with_value("devices", "N"),
            with_value("into", "BASE.dat"),
            with_value("allow", "CIDR[,CIDR...]"),
            QCommandLineOption(QStringLiteral("json")),
            with_value("backup", "DIR"),
            with_value("port", "P"),
            with_value("jobs", "J")};
}

// One option, taken in the order they were typed; "" when it is right, else what is wrong.
std::string read_option(const tools::FoundOption& found, Options& options, int& links, bool& port_given)
{
    const std::string& value = found.value;
    // The short and the long spelling are both tested because found.name may carry either one.
    if (found.name == "h" || found.name == "help") {
        options.help = true;
    } else if (found.name == "version") {
        options.version = true;
    } else if (found.name == "dry-run") {
        // Each link option overwrites options.link, so the last one typed stays there, and the
        // count in links is what reveals a second one. "--dry-run --tcp h:1" ends with link
        // tcp_client and links 2, which parse_arguments() refuses. That count also covers the same
        // link typed twice, so the link branches need no "given twice" check.
        options.link = LinkKind::dry_run;
        ++links;
    } else if (found.name == "tcp") {
        // The lowest port is 1 here and 0 for --listen: a client needs a real port to connect to,
        // while a server may bind port 0 and have the system pick a free one.
        if (!parse_endpoint(value, false, 1, options.host, options.port))
            return "--tcp wants HOST:PORT, not \"" + value + "\"";
        options.link = LinkKind::tcp_client;
        ++links;
    } else if (found.name == "listen") {
        if (!parse_endpoint(value, true, 0, options.host, options.port))
            return "--listen wants PORT or ADDRESS:PORT, not \"" + value + "\"";
        options.link = LinkKind::tcp_server;
        ++links;
    } else if (found.name == "serial") {
        if (value.empty())
            return "--serial wants a device path";
        options.serial_device = value;
        options.link = LinkKind::serial;
        ++links;
    } else if (found.name == "rs485") {
        // This tests whether an address is present, not its value, so an earlier "--rs485 0"
        // counts as given.
        if (options.rs485_address)
            return "--rs485 given twice";
        // The numeric range below ends one short of kBroadcastAddress, so a broadcast can be asked
        // for by the word alone. Typing the number behind it is refused, which keeps a mistyped
        // address from reaching every device.
        if (value == "broadcast")
            options.rs485_address = kBroadcastAddress;
        else if (const auto address = parse_number(value, 0, kBroadcastAddress - 1))
            options.rs485_address = *address;
        else
            return "--rs485 wants an address 0..31 or \"broadcast\", not \"" + value + "\"";
    } else if (found.name == "period") {
        if (options.period_ms)
            return "--period given twice";
        // The parse result goes straight into the option, and nullopt then doubles as the sign of
        // a bad value. 0 is a valid period and is kept as a present value, which
        // effective_period_ms() tells apart from a period that was not given.
        options.period_ms = parse_number(value, 0, kMaxMilliseconds);
        if (!options.period_ms)
            return "--period wants milliseconds 0.." + std::to_string(kMaxMilliseconds);
    } else if (found.name == "verify") {
        options.verify = true;
    } else if (found.name == "trace") {
        if (!options.trace_file.empty())
            return "--trace given twice";
        // An empty trace_file stands for "not given", both in the check above and in the rules of
        // parse_arguments(). An empty value must therefore be refused, or the option would be
        // silently ignored. --into and --backup follow the same rule.
        if (value.empty())
            return "--trace wants a file name";
        options.trace_file = value;
    } else if (found.name == "into") {
        if (!options.into_file.empty())
            return "--into given twice";
        if (value.empty())
            return "--into wants a settings file";
        options.into_file = value;
    } else if (found.name == "devices") {
        // 0 means that --devices was not given. This works because the lowest count accepted below
        // is 1, and parse_arguments() relies on it to decide whether several devices are to be
        // served.
        if (options.devices != 0)
            return "--devices given twice";
        const std::optional<int> count = parse_number(value, 1, kMaxServerDevices);
        if (!count)
            return "--devices wants a count 1.." + std::to_string(kMaxServerDevices) + ", not \"" + value +
                   "\"";
        options.devices = *count;
    } else if (found.name == "jobs") {
        if (options.jobs_given)
            return "--jobs given twice";
        const std::optional<int> jobs = parse_number(value, 1, kMaxServerDevices);
        if (!jobs)
            return "--jobs wants a count 1.." + std::to_string(kMaxServerDevices) + ", not \"" + value + "\"";
        options.jobs = *jobs;
        // A separate flag records that --jobs was typed, so that the rule tying it to --devices
        // does not have to read anything into the value of jobs.
        options.jobs_given = true;
    } else if (found.name == "allow") {
        if (options.allow_given)
            return "--allow given twice";
        std::string wrong;
        // The parser supplies the reason for a refusal through wrong, which is put behind
        // "--allow: ". A list that parses but holds no entry is refused separately below, so an
        // accepted --allow names at least one address or network.
        std::optional<PeerAllowList> allowed = parse_peer_allow_list(value, &wrong);
        if (!allowed)
            return "--allow: " + wrong;
        if (allowed->empty())
            return "--allow wants addresses or networks (ADDRESS or ADDRESS/BITS, separated by commas)";
        options.allowed = std::move(*allowed);
        options.allow_given = true;
    } else if (found.name == "json") {
        options.json = true;
    } else if (found.name == "backup") {
        if (!options.backup_dir.empty())
            return "--backup given twice";
        if (value.empty())
            return "--backup wants a folder";
        options.backup_dir = value;
    } else if (found.name == "port") {
        const std::optional<int> port = parse_number(value, 1, 65535);
        if (!port)
            return "--port wants a port 1..65535, not \"" + value + "\"";
        options.scan_port = *port;
        // Tells parse_arguments() that the port was typed, so that --port is refused for other
        // commands even when its value equals the one scan_port already had.
        port_given = true;
    } else if (found.name == "timeout") {
        if (options.timeout_ms)
            return "--timeout given twice";
        // The lowest timeout is 1, unlike the period, where 0 has a meaning of its own: a reply
        // wait of 0 ms is refused.
        options.timeout_ms = parse_number(value, 1, kMaxMilliseconds);
        if (!options.timeout_ms)
            return "--timeout wants milliseconds 1.." + std::to_string(kMaxMilliseconds);
    }
    // A name that matches no branch also ends here and counts as right. An option added to
    // option_table() without a branch above would be accepted and have no effect.
    return {};
}

// The command and its arguments; "" when they are right, else what is wrong.
std::string read_command(const std::vector<std::string>& words, Options& options)
{
    // Needs at least one word; parse_arguments() makes sure of that before it calls.
    const std::string& command = words[0];
    // "usage: FORM" unless there are `count` words.
    const auto want = [&](std::size_t count, const char* form) -> std::optional<std::string> {
        if (words.size() != count)
            return std::string("usage: ") + form;
        return std::nullopt;
    };
    if (command == "send-all" || command == "read-all") {
        if (auto error = want(2, command == "send-all" ? "send-all FILE.dat" : "read-all OUT.dat"))
            return *error;
        options.command = command == "send-all" ? CommandKind::send_all : CommandKind::read_all;
        options.file = words[1];
        if (options.file.empty())
            return command + " needs a file name";
    } else if (command == "diff") {
        if (words.size() != 2 && words.size() != 3)
            return "usage: diff FILE.dat (with a link) | diff A.dat B.dat";
        // The number of words picks the command: "diff A.dat" compares a device with a file and
        // needs a link, "diff A.dat B.dat" compares two files and must not have one. The second
        // name goes into output although diff reads it.
        options.command = words.size() == 2 ? CommandKind::diff_device : CommandKind::diff_files;
        options.file = words[1];
        if (words.size() == 3)
            options.output = words[2];
    } else if (command == "export" || command == "import") {
        if (auto error = want(3, command == "export" ? "export FILE.dat OUT.yaml|OUT.csv"
                                                     : "import IN.yaml|IN.csv OUT.dat [--into BASE.dat]"))
            return *error;
        options.command = command == "export" ? CommandKind::export_text : CommandKind::import_text;
        options.file = words[1];
        options.output = words[2];
    } else if (command == "scan") {
        if (auto error = want(2, "scan CIDR [--port P]"))
            return *error;
        options.command = CommandKind::scan;
        // The network is stored in file as typed; its form is not checked here.
        options.file = words[1];
    } else if (command == "send") {
        if (auto error = want(2, "send LINE"))
            return *error;
        options.command = CommandKind::send_line;
        // The line has to arrive as one word, so a command with spaces must be quoted in the
        // shell. Unquoted, "send A B" is 3 words and gets the usage message.
        options.line = words[1];
        if (options.line.empty())
            return "send: LINE must not be empty";
        // Since the line ending is added on sending, a CR or LF inside LINE would put more than
        // one line into what is meant to be a single command.
        if (options.line.find_first_of("\r\n") != std::string::npos)
            return "send: LINE must not hold CR or LF (they are appended)";
    } else if (command == "glyphs" && words.size() >= 2 && words[1] == "convert") {
        if (auto error = want(4, "glyphs convert IN OUT"))
            return *error;
        options.command = CommandKind::glyphs_convert;
        options.file = words[2];
        options.output = words[3];
    } else if (command == "glyphs" && words.size() >= 2 && words[1] == "bmp") {
        if (auto error = want(5, "glyphs bmp FILE NUMBER OUT.bmp"))
            return *error;
        options.command = CommandKind::glyphs_bmp;
        options.file = words[2];
        // Registrations are counted from 1, so "0" is refused, as is "257". The number is stored
        // as typed, still counted from 1.
        const std::optional<int> number = parse_number(words[3], 1, 256);
        if (!number)
            return "glyphs bmp: NUMBER is a registration number from 1, not \"" + words[3] + "\"";
        options.glyph_number = *number;
        options.output = words[4];
    } else if (command == "glyphs") {
        // The convert and bmp forms were taken by the branches above, so what arrives here is
        // read, register, a bare "glyphs" or an unknown second word. The size test comes first so
        // that words[1] is not read for a bare "glyphs".
        if (words.size() < 2 || (words[1] != "read" && words[1] != "register"))
            return "usage: glyphs read SIZE OUT | glyphs register SIZE FILE | "
                   "glyphs convert IN OUT | glyphs bmp FILE NUMBER OUT.bmp";
        if (auto error = want(4, words[1] == "read" ? "glyphs read SIZE OUT" : "glyphs register SIZE FILE"))
            return *error;
        const std::optional<GlyphSize> size = parse_size(words[2]);
        if (!size)
            return "glyph size must be large, medium or small, not \"" + words[2] + "\"";
        options.command = words[1] == "read" ? CommandKind::glyphs_read : CommandKind::glyphs_register;
        options.glyph_size = *size;
        options.file = words[3];
        if (options.file.empty())
            return "glyphs " + words[1] + " needs a file name";
    } else {
        return "unknown command \"" + command + "\"";
    }
    return {};
}

}  // namespace

// Works from the single option outwards: values first, then the command, then rules for pairs of
// options, and last the rules that depend on whether the command uses a link. The first problem
// found is the one reported. The order matters, because later checks lean on what earlier ones
// have ruled out.
ParseResult parse_arguments(const std::vector<std::string>& arguments)
{
    tools::CommandLine command_line(option_table(), true);
    const std::optional<tools::CommandLineFault> fault = command_line.parse(arguments);
    Options options;
    int links = 0;
    bool port_given = false;
    // The options found are read before fault is looked at, so a bad value among them is reported
    // in preference to an unknown option or a missing value.
    for (const tools::FoundOption& found : command_line.options()) {
        if (std::string error = read_option(found, options, links, port_given); !error.empty())
            return fail(std::move(error));
    }
    if (fault)
        return fail(fault->kind == tools::CommandLineFault::Kind::missing_value
                        ? fault->option + " needs a value"
                        : "unknown option " + fault->option);
    // Returns before a command or link is asked for, so "--help" alone is enough. The command has
    // not been read at this point, so a caller must look at help and version before it acts on
    // command. A bad option value or an unknown option is still reported ahead of the help.
    if (options.help || options.version)
        return {options, {}};

    const std::vector<std::string> words = command_line.positional();
    // With neither link nor command the missing link is named first; "no command given" appears
    // once exactly one link was typed.
    if (words.empty())
        return fail(links != 1 ? "choose exactly one link: --tcp, --listen, --serial or --dry-run"
                               : "no command given");
    if (std::string error = read_command(words, options); !error.empty())
        return fail(std::move(error));

    // True when --devices was given. The rules from here to the scan branch are applied to every
    // command, so the early returns for scan and for the file commands cannot skip them.
    const bool push = options.devices != 0;
    if (!options.into_file.empty() && options.command != CommandKind::import_text)
        return fail("--into goes with import");
    if (options.verify && options.command != CommandKind::send_all)
        return fail("--verify goes with send-all");
    const bool fleet_command = options.command == CommandKind::send_all ||
                               options.command == CommandKind::read_all ||
                               options.command == CommandKind::diff_device;
    // "--listen 9004 --devices 3 send-all F.dat" passes. The same with "send LINE" or with --tcp
    // is refused, since several devices are served by the server role and by these three commands
    // alone.
    if (push && (options.link != LinkKind::tcp_server || !fleet_command))
        return fail("--devices goes with --listen and send-all, read-all DIR/ or diff FILE.dat");
    if (options.jobs_given && !push)
        return fail("--jobs goes with --devices");
    // Each device gets a file of its own, so one name such as "out.dat" cannot hold them all. The
    // slash at the end is what marks a folder, and nothing is looked up on disk here.
    if (push && options.command == CommandKind::read_all && !reads_into_folder(options))
        return fail("read-all with --devices writes one file per device: give a folder, ending in /");
    if (options.allow_given && options.link != LinkKind::tcp_server)
        return fail("--allow goes with --listen");
    if (port_given && options.command != CommandKind::scan)
        return fail("--port goes with scan");
    // With --devices the commands were already narrowed to three by the rule above, so push alone
    // is enough here. "--tcp h:1 --json send-all F.dat" is refused, while the same command with
    // --listen and --devices may use --json.
    if (options.json && options.command != CommandKind::scan && options.command != CommandKind::diff_device &&
        !push)
        return fail("--json goes with scan, diff FILE.dat and --devices");
    if (!options.backup_dir.empty() && options.command != CommandKind::send_all)
        return fail("--backup goes with send-all");
    // An rs485_address that was not given compares unequal to kBroadcastAddress, so the test needs
    // no separate check for presence.
    if (!options.backup_dir.empty() &&
        (options.link == LinkKind::dry_run || options.rs485_address == kBroadcastAddress))
        return fail("--backup reads the device first, and a dry run or a broadcast has no device to read");
    // Has to come before the link count below, which would refuse a scan for having no link.
    // --timeout is left out of the refused options on purpose of the message: it applies to scan,
    // whereas the file commands further down refuse it.
    if (options.command == CommandKind::scan) {
        if (links != 0 || options.rs485_address || options.period_ms || !options.trace_file.empty())
            return fail("scan makes its own connections: give no link options (--port and --timeout apply)");
        return {options, {}};
    }
    if (!needs_link(options.command)) {
        // Names the command in the error the way the user typed it: both words for glyphs, as in
        // "glyphs convert", otherwise the first. words[1] exists for glyphs because read_command()
        // accepts no shorter form.
        const std::string what = options.command == CommandKind::diff_files ? "diff A.dat B.dat"
                                 : words[0] == "glyphs"                     ? words[0] + " " + words[1]
                                                                            : words[0];
        if (links != 0 || options.rs485_address || options.period_ms || options.timeout_ms ||
            !options.trace_file.empty())
            return fail(what + " works on files alone: give no link options");
        return {options, {}};
    }
    // From here on the command needs a link. This catches none as well as two or more, and it
    // makes options.link reliable for the checks below: exactly one option has set it.
    if (links != 1)
        return fail("choose exactly one link: --tcp, --listen, --serial or --dry-run");
    // What remains allowed is serial and the dry run, where the framing shows up in the commands
    // written out.
    if (options.rs485_address &&
        (options.link == LinkKind::tcp_client || options.link == LinkKind::tcp_server))
        return fail("--rs485 is a serial framing; it does not apply to --tcp or --listen");
    // A broadcast is answered by no device: what the device holds cannot be read that way.
    if (options.rs485_address == kBroadcastAddress && options.link != LinkKind::dry_run &&
        (options.command == CommandKind::diff_device || options.verify))
        return fail(std::string(options.verify ? "--verify" : "diff") +
                    " reads the device back, and no device answers a broadcast: give a slave address");
    return {options, {}};
}

// Lists the commands that do without a link, so a kind added to CommandKind counts as needing one
// until it is named here. scan is among the exceptions because it opens its own connections,
// though parse_arguments() has dealt with it before asking.
bool needs_link(CommandKind command)
{
    return command != CommandKind::glyphs_convert && command != CommandKind::glyphs_bmp &&
           command != CommandKind::diff_files && command != CommandKind::export_text &&
           command != CommandKind::import_text && command != CommandKind::scan;
}

// Goes by the text alone: "out/" is a folder, "out" is a file name even if a folder of that name
// exists. Other commands give false whatever their file is.
bool reads_into_folder(const Options& options)
{
    return options.command == CommandKind::read_all && options.file.ends_with('/');
}

// A typed period wins over everything, including 0 and including a dry run. After that a dry run
// takes 0, as there is no device to wait for, and then the command decides: "--dry-run send-all
// F.dat" gives 0, with "--period 50" added it gives 50.
int effective_period_ms(const Options& options)
{
    if (options.period_ms)
        return *options.period_ms;
    if (options.link == LinkKind::dry_run)
        return 0;
    // All kinds are listed and there is no default, so a compiler that warns about unhandled
    // enumerators can point here when one is added. The kinds that end in break have no pacing of
    // their own and get 0.
    switch (options.command) {
    case CommandKind::send_all:
        return kSendAllPeriodMs;
    case CommandKind::read_all:
    case CommandKind::diff_device:
        return kReadAllPeriodMs;
    case CommandKind::glyphs_register:
        return kGlyphRegisterPeriodMs;
    case CommandKind::glyphs_read:
        return kGlyphReadPeriodMs;
    case CommandKind::send_line:
    case CommandKind::glyphs_convert:
    case CommandKind::glyphs_bmp:
    case CommandKind::diff_files:
    case CommandKind::export_text:
    case CommandKind::import_text:
    case CommandKind::scan:
    case CommandKind::none:
        break;
    }
    return 0;
}

// A typed timeout wins. Otherwise a dry run shares the serial default and other links get the TCP
// one, so "--tcp h:1 --timeout 500" waits 500 ms and without --timeout it waits kTcpTimeoutMs.
int effective_timeout_ms(const Options& options)
{
    if (options.timeout_ms)
        return *options.timeout_ms;
    return options.link == LinkKind::serial || options.link == LinkKind::dry_run ? kSerialTimeoutMs
                                                                                 : kTcpTimeoutMs;
}

std::string usage_text()
{
    // A raw string, so the \r, \n and \xNN in the --trace entry are printed as written and not
    // turned into control characters. The text starts right behind the opening parenthesis to
    // avoid an empty first line. Limits and defaults such as 1..96, 2700 and 3000 are typed out by
    // hand: changing a constant or a range check does not change them, so both have to be edited
    // together.
    return R"(Usage: tqz470nrv-cli LINK [OPTIONS] COMMAND [ARGS]
       tqz470nrv-cli glyphs convert IN OUT
       tqz470nrv-cli glyphs bmp FILE NUMBER OUT.bmp
       tqz470nrv-cli diff A.dat B.dat
       tqz470nrv-cli export FILE.dat OUT.yaml|OUT.csv
       tqz470nrv-cli import IN.yaml|IN.csv OUT.dat [--into BASE.dat]
       tqz470nrv-cli scan CIDR [--port P] [--timeout MS] [--json]

Transfers settings and user-defined characters to and from a TQZ-470NRV.

LINK, exactly one of:
  --tcp HOST:PORT        connect to the device (client role)
  --listen [ADDR:]PORT   wait up to 60 s for a device to connect and use the first live
                         one (server role; with port 0 the port taken is printed on
                         stderr). ADDR: the local address to listen on; without it,
                         every interface
  --devices N            with --listen: wait up to 60 s for N devices (1..96) and work on
                         each (see --jobs): send-all FILE.dat, read-all DIR/ (one file per
                         device, named by its MAC address: 02-00-00-00-0B-01.dat) or
                         diff FILE.dat (one block of differences per device); one line of
                         result per device on standard output ("done" or where it stopped).
                         Only live devices count: a connection that closes or gives no
                         answer before its first reply is passed over (named on standard
                         error) and the tool waits on for another; time spent on devices
                         does not count against the 60 s
  --jobs J               with --devices: work on up to J devices at once (1..96, default
                         8), each with its own run, reply wait and result; one that fails
                         stops no other. The result lines (and the blocks of differences
                         and backup paths before them) come in device order, each as soon
                         as its device and every device before it have ended; --json stays
                         in device order. --jobs 1 works on one device after the other, as
                         the devices came, with the progress bar; with more jobs there is
                         no bar
  --allow CIDR[,CIDR...] with --listen: take only devices of these addresses or networks
                         (ADDRESS or ADDRESS/BITS, e.g. 192.168.1.0/24,10.0.0.5); a peer
                         outside is closed at once and named on standard error. Without
                         it every device that connects is taken. --listen binds every
                         interface unless ADDR names one
  --serial DEVICE        serial line: 38400 baud, 8 data bits, even parity, 1 stop bit,
                         hardware and XON/XOFF flow control (a pseudo-terminal is used
                         as it is: it has no parity and no modem lines). A DEVICE that
                         does not begin with /, ./ or ../ is taken in /dev (ttyUSB0)
  --dry-run              send nothing: write every framed command to standard output,
                         byte for byte, in order; files are read but not written

OPTIONS:
  --rs485 ADDR           RS-485 framing (serial and dry run): slave address 0..31, or
                         "broadcast" (no reply is expected)
  --period MS            pacing of a run: one step every MS ms. Default: the program's own
                         (send-all and read-all 300, glyphs register 2000, glyphs read 300;
                         0 on a dry run). 0: the next step goes as soon as the previous
                         reply has been handled or has timed out
  --verify               send-all: afterwards run the read-all steps and compare what the
                         device holds with the file; each difference is one line on
                         standard output, as diff prints it
  --trace FILE           write every frame sent and every reply received to FILE, one
                         line each: time, ">" or "<", the link, the bytes (\r, \n, \t,
                         \\ and \xNN escaped), and a title also as text
  --timeout MS           reply wait, counted from the send. Default 2700 on serial (27
                         ticks of 100 ms; other values keep 27 ticks), 3000 on TCP/IP;
                         for scan the time one address has to connect and answer (400)
  --backup DIR           send-all: first run the read-all steps into a new file in DIR
                         (made when missing), MAC-YYYYmmdd-HHMMSS.dat, or named by the
                         address when the MAC address cannot be read; its path goes to
                         standard output. When the read fails nothing is sent (exit 1)
  --json                 scan, diff FILE.dat and --devices: one JSON document on standard
                         output, an array of one object per device ("address", "port",
                         "mac", "version", "result": "done", "stopped" or "failed",
                         "step", "command", "reply", "error", "file", "differences",
                         where they apply; for scan "address", "port", "version", "mac");
                         the lines the command prints otherwise go to standard error
  --port P               scan: the device port to try (default 9004)
  -h, --help             this text
  --version              the version

COMMANDS:
  send-all FILE.dat      the 310-step send-all run with the settings of FILE.dat (a file
                         of fewer than 4053 lines is sent with a warning: the settings
                         past its end keep their defaults, the titles there are empty)
  read-all OUT.dat       the 306-step read-all run; writes OUT.dat (fields the run does
                         not read keep their defaults; the file is written only when the
                         whole run succeeded, and an old file is replaced only then)
  diff FILE.dat          runs the read-all steps and compares the device with FILE.dat:
                         one line per setting that differs, "NAME: FILE -> DEVICE";
                         exit 0 when they agree, 1 when they differ, 2 on an error
  send LINE              one command (CR LF is appended); prints the reply line
                         (without CR LF and without the RS-485 address), or nothing
                         when no reply line was taken in
  glyphs read SIZE OUT   reads all user-defined characters of SIZE into the list file OUT
  glyphs register SIZE FILE
                         registers all characters of the list file FILE, which must hold
                         exactly the digits of SIZE (nothing is sent otherwise)
                         SIZE: large (.tll), medium (.tlm) or small (.tls)

COMMANDS that need no link:
  scan CIDR              connects to every address of the IPv4 network CIDR
                         (192.168.1.0/24, or one address; /16 at most), 64 at a time, and
                         asks each peer that accepts for its MAC address (REMA) and
                         firmware version (RVN); one line per device that answers as a
                         device: "ADDRESS:PORT  VERSION  MAC". Exit 0 when a device was
                         found, 1 when none was, 2 on a usage error
  diff A.dat B.dat       compares two settings files, every setting they hold: one line
                         per difference, "NAME: A -> B"; exit 0, 1 or 2 as above. Either
                         file, and the file of diff with a link, may be a .yaml export
  export FILE.dat OUT.yaml
                         writes every setting of FILE.dat as YAML (docs/settings-yaml.md)
  export FILE.dat OUT.csv
                         writes the 256 titles as CSV: "line,label,title", UTF-8 with a BOM
  import IN.yaml OUT.dat writes the settings of IN.yaml as a settings file; what it leaves
                         out keeps its default (one warning says how many). Nothing is
                         written unless every value checks out; the errors (up to 20) name
                         the line and the setting
  import IN.csv OUT.dat [--into BASE.dat]
                         takes the titles of IN.csv into the defaults, or into BASE.dat
  glyphs convert IN OUT  derives the list file OUT, of the size its extension names, from
                         the list file IN with the program's "create the other sizes" rules,
                         registration by registration (a registration IN lacks stays empty)
  glyphs bmp FILE NUMBER OUT.bmp
                         writes registration NUMBER (from 1) of the list file FILE as the
                         list's picture (96, 64 or 48 pixels square) in a 24-bit BMP

The program's confirmation "本機が自動切換えでない事を確認してください" is meant for a person
at the screen; this tool answers it, and every other question, with Yes.

A run stops at the first error reply, unexpected reply, missing answer or refused title.
An invalid alarm hold time (below 3) and a set command answered with GN (the device's mode
refuses it) are reported and the run goes on. A reply that arrives in pieces over TCP/IP
is completed by the receive after the next command, as in the program; with a period
shorter than the device's pauses, such replies run together. With --period 0 the rest is
taken in (until --timeout after the step's command was sent) before the next step goes.
Every failure is one line on standard error naming the step and the command. While a run
goes on, a progress bar is shown on standard error when it is a terminal.

Exit status: 0 success; 1 the device answered an error, did not answer, closed the link,
the run stopped, or a setting was refused; 2 usage errors and file errors.
)";
}

}  // namespace tqz::cli
