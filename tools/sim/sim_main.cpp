// tqz470nrv-sim: a simulated TQZ-470NRV on a TCP/IP link or a pseudo-terminal.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "device_model.h"
#include "device_stream.h"
#include "frame_log.h"
#include "pty_device.h"
#include "sim_options.h"
#include "tcp_device.h"

namespace {

using namespace tqz::sim;

// The two ends of a socket pair: on_signal() writes to [1] and the notifier in the event loop
// reads from [0].
int g_signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    // A signal handler may call only async-signal-safe functions. write() is one and app.quit() is
    // not, so the handler passes on a byte and the quitting happens in the event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signal_pipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that the destructors run (the pty link goes).
bool quit_on_signals(QCoreApplication& app)
{
    // The pair is made before the handlers are installed, so that on_signal() has a valid
    // descriptor from its first call.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        // The byte must be taken out, as the notifier fires as long as the socket has something to
        // read.
        [[maybe_unused]] const ssize_t ignored = ::read(g_signal_pipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by a signal are restarted where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

void say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Into a pipe or file stdout is fully buffered, so without the flush a program waiting for the
    // first line would get nothing while the event loop runs.
    std::fflush(stdout);
}

int fail(const std::string& text)
{
    std::fprintf(stderr, "tqz470nrv-sim: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parse_sim_options(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "tqz470nrv-sim: %s\nTry 'tqz470nrv-sim --help'.\n", parsed.error.c_str());
        // 2 is the status for a wrong command line, while fail() gives 1 for what goes wrong
        // later.
        return 2;
    }
    const SimOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(sim_usage().c_str(), stdout);
        return 0;
    }

    QCoreApplication app(argc, argv);
    if (!quit_on_signals(app))
        return fail("cannot watch for signals");

    FrameLog log;
    if (!options.log_file.empty()) {
        std::string error;
        if (!log.open(options.log_file, &error))
            return fail(error);
    }

    // The device every transport starts from.
    DeviceModel prototype;
    prototype.set_address(options.address);
    AnswerFaults faults;
    faults.silent = options.silent;
    faults.fail_at = options.fail_at;
    faults.fail_with = options.fail_with;
    faults.ignore_set = options.ignore_set;
    prototype.set_faults(faults);
    if (!options.firmware.empty())
        prototype.image().firmware_version = options.firmware;
    prototype.image().eth_mac_address = device_mac_address(options, 1);
    if (!options.load_file.empty()) {
        const tqz::SettingsReadResult loaded = prototype.load_settings_file(options.load_file);
        if (!loaded.ok)
            return fail(loaded.error);
    }
    const ReplyTiming timing{options.delay_ms, options.split, options.split_pause_ms, options.baud};

    switch (options.transport) {
    case Transport::tcp_listen: {
        // The parser limits the seconds to 86'400, so the product is at most 86'400'000 and fits
        // an int.
        TcpListenDevice device(prototype, log, timing, options.idle_timeout_s * 1000);
        QString error;
        if (!device.listen(QString::fromStdString(options.bind_address),
                           static_cast<quint16>(options.listen_port), &error))
            return fail("cannot listen on " + options.bind_address + ":" +
                        std::to_string(options.listen_port) + ": " + error.toStdString());
        // The device's own port setting is the port it listens on.
        std::string port = std::to_string(device.port());
        // Pads to five digits: "502" gets two zeros and becomes "00502". The min keeps the
        // unsigned subtraction from wrapping.
        port.insert(0, 5 - std::min<std::size_t>(5, port.size()), '0');
        // The device holds a reference to prototype, so this change still reaches it after
        // listen(). It cannot come earlier, as with --tcp-listen 0 the port is known only now.
        prototype.image().port_number = port;
        say("listening on " + device.address().toStdString() + ":" + std::to_string(device.port()));
        return app.exec();
    }
    case Transport::tcp_connect: {
        TcpConnectDevices devices(
            prototype, options.count, [&options](int number) { return device_mac_address(options, number); },
            log, timing, QString::fromStdString(options.connect_host),
            static_cast<quint16>(options.connect_port), options.reconnect_ms);
        // Set before start(), so that the callback is in place when the first connection ends.
        devices.on_all_ended([&app, &devices] { app.exit(devices.any_connected() ? 0 : 1); });
        say("connecting " + std::to_string(options.count) + " devices to " + options.connect_host + ":" +
            std::to_string(options.connect_port));
        devices.start();
        return app.exec();
    }
    case Transport::pty: {
        PtyDevice device(prototype, log, timing);
        std::string error;
        if (!device.open(options.pty_path, &error))
            return fail(error);
        say("pty " + options.pty_path + " -> " + device.device_name());
        return app.exec();
    }
    case Transport::none:
        break;
    }
    // Not reached with options from the parser: it refuses Transport::none unless --help was
    // given, and that has returned above.
    return 2;
}
