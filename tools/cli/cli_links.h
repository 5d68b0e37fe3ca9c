// The transports of the tool, each a LinkIo for the core: a TCP client socket, the first
// device that connects to a listening socket, a serial port (or a pseudo-terminal), and the
// dry run, which writes every frame to standard output. All waits block in the kernel with a
// bound (poll on the socket, Qt's waitFor* functions on the serial port); nothing spins.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/link_io.h"
#include "core/link/peer_allow_list.h"

class QTcpServer;
class QTcpSocket;

namespace tqz::cli {

class Console;

class CliLink : public LinkIo {
public:
    enum class Kind { serial, tcp, dry_run };
    virtual Kind kind() const = 0;

    // Serial and dry run: waits at most `wait_ms` (0: not at all) for bytes from the device
    // and appends what came to `bytes`. False when the line failed (see take_failure).
    virtual bool read_serial(int wait_ms, std::string& bytes);

    // Commands handed to the transport so far, and the last one: unframed, without CR LF.
    std::uint64_t commands_written() const { return commands_written_; }
    const std::string& last_command() const { return last_command_; }

    // What went wrong on the link since the last call.
    enum class FailureKind { no_answer, closed, write_failed, line_failed };
    struct Failure {
        FailureKind kind;
        std::string detail;  // the system's reason, where there is one
    };
    std::optional<Failure> take_failure();

    // RS-485 framing: commands are recorded without their address prefix.
    void set_rs485(bool rs485) { rs485_ = rs485; }

    // The default LinkIo hooks of the serial side do nothing on TCP and the other way round.
    void serial_write(std::string_view frame) override;
    bool tcp_write(const LinkState& link, std::string_view command) override;
    long tcp_receive(const LinkState& link, char* buffer, std::size_t capacity,
                     std::chrono::steady_clock::time_point deadline) override;

protected:
    // A command handed over: a serial frame (`framed`) or a TCP command.
    void note_written(std::string_view command, bool framed);
    void set_failure(FailureKind kind, std::string detail = {});

private:
    bool rs485_ = false;
    std::uint64_t commands_written_ = 0;
    std::string last_command_;
    std::optional<Failure> failure_;
};

struct OpenResult {
    std::unique_ptr<CliLink> link;  // null on failure
    std::string error;              // why not
    int exit_status = 0;            // for a failure: 1 no device, 2 a local resource refused
};

// Connects within `timeout_ms`.
OpenResult open_tcp_client(const std::string& host, int port, int timeout_ms);
// The server role's listening socket. It hands out the connections that are still open and
// whose peer the allow-list admits (empty: every peer), in the order they came: a peer outside
// the list is closed at once and named on the console, a connection that closed while it
// waited is passed over (and named). Devices that connect while one is served wait in the
// system's queue.
class DeviceListener {
public:
    struct Device {
        std::unique_ptr<CliLink> link;
        std::string peer;  // "ADDRESS:PORT"
    };

    // Listens on `host` (empty: every interface) and `port`; with port 0 the port taken goes
    // to the console. Null, with `error` and `exit_status` (2) set, when it cannot listen.
    static std::unique_ptr<DeviceListener> open(const std::string& host, int port, PeerAllowList allowed,
                                                Console& console, std::string& error);
    ~DeviceListener();
    DeviceListener(const DeviceListener&) = delete;
    DeviceListener& operator=(const DeviceListener&) = delete;

    // The next live device the list admits, waiting up to `wait_ms`; nullopt when none came.
    std::optional<Device> next(int wait_ms, int timeout_ms);

    // The same device as its connected socket, for a transport of its own (many devices
    // served at once); wait_ms 0 takes only a connection that is there already.
    struct Connection {
        std::unique_ptr<QTcpSocket> socket;
        std::string peer;  // "ADDRESS:PORT"
    };
    std::optional<Connection> next_connection(int wait_ms);
    // The listening socket's descriptor, to wait for a connection beside other work: it is
    // readable while a device waits that next_connection has not taken (nothing is held
    // back out of the system's queue).
    int descriptor() const;

private:
    DeviceListener(PeerAllowList allowed, Console& console);

    std::unique_ptr<QTcpServer> server_;
    PeerAllowList allowed_;
    Console& console_;
};

// Listens on `host` (empty: every interface) and `port` and takes the first live device the
// list admits that connects within `accept_ms`; then stops listening.
OpenResult open_tcp_server(const std::string& host, int port, const PeerAllowList& allowed, int accept_ms,
                           int timeout_ms, Console& console);
// The device file that --serial DEVICE opens: DEVICE itself when it is a path (it begins with
// "/", "./" or "../"), otherwise DEVICE in /dev, as serial ports are named ("ttyUSB0").
std::string serial_device_path(const std::string& device);
// Opens the serial line at serial_device_path(device) and sets it up as the program does
// (tqz::set_serial_line_settings); the first setting the line refuses is the error. A
// pseudo-terminal takes no parity and has no modem lines: that is taken as what it is.
OpenResult open_serial(const std::string& device, int timeout_ms);
// Frames go to `out`; a failed write of `out` is reported through take_failure.
OpenResult open_dry_run(std::FILE* out);

}  // namespace tqz::cli
