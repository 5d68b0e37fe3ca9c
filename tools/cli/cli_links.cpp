#include "cli_links.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <utility>
#include <vector>

#include "cli_console.h"
#include "core/link/command_link.h"
#include "core/link/serial_line_setup.h"

namespace tqz::cli {

namespace {

std::string text_of(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

std::string_view without_line_end(std::string_view command)
{
    // Any mix of trailing line ends goes, so "ADT\r\n" becomes "ADT"; a command made of nothing
    // else becomes empty.
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.remove_suffix(1);
    return command;
}

// ---------------------------------------------------------------------------------------
// TCP/IP: one connected socket, from either role. The socket object keeps the connection;
// every step sends and receives on its descriptor directly (a send, a poll and a receive),
// without the socket's buffers.

std::string system_reason(int error)
{
    return std::strerror(error);
}

class CliTcpLink final : public CliLink {
public:
    // With a null server the link owns the socket and deletes it. With a server, the socket must
    // be that server's child, since the destructor leaves its deletion to the server.
    CliTcpLink(std::unique_ptr<QTcpServer> server, QTcpSocket* socket, int timeout_ms)
        : server_(std::move(server)), socket_(socket), timeout_ms_(timeout_ms)
    {
        // Sends small commands at once instead of letting the system hold them back to fill a
        // packet.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    ~CliTcpLink() override
    {
        // Closes at once and drops unsent data, so ending the tool does not wait for the device.
        socket_->abort();
        if (!server_)
            delete socket_;  // a server's sockets go with the server
    }

    Kind kind() const override { return Kind::tcp; }

    bool tcp_write(const LinkState&, std::string_view command) override
    {
        note_written(command, false);
        const int fd = descriptor();
        if (fd < 0) {
            set_failure(FailureKind::closed);
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
        while (!command.empty()) {
            const ssize_t sent = ::send(fd, command.data(), command.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                command.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The system's send buffer is full: wait for room, within the write time-out.
                const int ready = wait_for(fd, POLLOUT, deadline);
                if (ready > 0)
                    continue;
                set_failure(FailureKind::write_failed,
                            ready == 0 ? "the device takes nothing (send time-out)" : system_reason(errno));
                return false;
            }
            set_failure(FailureKind::write_failed, system_reason(errno));
            return false;
        }
        return true;
    }

    long tcp_receive(const LinkState&, char* buffer, std::size_t capacity,
                     std::chrono::steady_clock::time_point deadline) override
    {
        // Bytes the socket object took in (had anything run its events) come first.
        if (socket_->bytesAvailable() > 0)
            return static_cast<long>(socket_->read(buffer, static_cast<qint64>(capacity)));
        const int fd = descriptor();
        if (fd < 0) {
            set_failure(FailureKind::closed);
            return 0;
        }
        for (;;) {
            // The reply's deadline, set at its send: the pieces of one reply share it. Once
            // it has passed, only what has arrived already is taken.
            const int ready = wait_for(fd, POLLIN, deadline);
            if (ready < 0) {
                set_failure(FailureKind::closed, system_reason(errno));
                return 0;
            }
            if (ready == 0) {
                set_failure(FailureKind::no_answer);
                return -1;
            }
            const ssize_t count = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
            if (count > 0)
                return static_cast<long>(count);
            if (count == 0) {
                peer_closed_ = true;
                set_failure(FailureKind::closed);
                return 0;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                peer_closed_ = true;
                set_failure(FailureKind::closed, system_reason(errno));
                return 0;
            }
        }
    }

private:
    // The connected descriptor; -1 once the peer has closed it or the socket is not connected.
    int descriptor() const
    {
        if (peer_closed_ || socket_->state() != QAbstractSocket::ConnectedState)
            return -1;
        return static_cast<int>(socket_->socketDescriptor());
    }

    // Polls `fd` for `events` until `deadline` (no wait once it has passed): 1 when ready,
    // 0 when the time ran out, -1 on a failure of the poll.
    static int wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                           std::chrono::steady_clock::now());
            pollfd ready{fd, events, 0};
            const int result = ::poll(&ready, 1,
                                      static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                          left.count(), 0, std::numeric_limits<int>::max())));
            if (result < 0 && errno == EINTR)
                continue;
            return result < 0 ? -1 : (result > 0 ? 1 : 0);
        }
    }

    std::unique_ptr<QTcpServer> server_;
    QTcpSocket* socket_;
    int timeout_ms_;
    bool peer_closed_ = false;
};

// ---------------------------------------------------------------------------------------
// Serial line.

// What went wrong, with the system's reason.
std::string port_problem(const QSerialPort& port)
{
    const std::string reason = text_of(port.errorString());
    switch (port.error()) {
    case QSerialPort::ReadError:
        return "cannot read (" + reason + ")";
    case QSerialPort::WriteError:
        return "cannot write (" + reason + ")";
    case QSerialPort::ResourceError:
        return "the device went away (" + reason + ")";
    case QSerialPort::NotOpenError:
        return "the port is closed";
    default:
        break;
    }
    // Errors without a wording of their own are told by the system's reason alone.
    return reason;
}

class CliSerialLink final : public CliLink {
public:
    CliSerialLink(std::unique_ptr<QSerialPort> port, int timeout_ms)
        : port_(std::move(port)), timeout_ms_(timeout_ms)
    {
    }

    Kind kind() const override { return Kind::serial; }

    void serial_write(std::string_view frame) override
    {
        note_written(frame, true);
        const auto size = static_cast<qint64>(frame.size());
        // Gives no result to the caller: a failed write is seen only through take_failure.
        if (port_->write(frame.data(), size) != size) {
            set_failure(FailureKind::line_failed, port_problem(*port_));
            return;
        }
        // A write that the flow control holds back goes on during the following waits; the
        // reply time-out reports a line that never takes it.
        if (!port_->waitForBytesWritten(timeout_ms_) && !line_ok())
            set_failure(FailureKind::line_failed, port_problem(*port_));
    }

    // True with nothing appended means that the wait ran out quietly; false means that the line
    // itself failed and a failure is recorded.
    bool read_serial(int wait_ms, std::string& bytes) override
    {
        if (port_->bytesAvailable() == 0) {
            // line_ok runs only when the wait fails, and it clears a plain time-out so that the
            // check after the read does not meet it again.
            if (!port_->waitForReadyRead(wait_ms) && !line_ok()) {
                set_failure(FailureKind::line_failed, port_problem(*port_));
                return false;
            }
        }
        const QByteArray chunk = port_->readAll();
        // Reading can itself raise an error, so the line is checked again before the chunk is
        // handed on.
        if (!line_ok()) {
            set_failure(FailureKind::line_failed, port_problem(*port_));
            return false;
        }
        bytes.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        return true;
    }

private:
    // A time-out is no fault of the line; anything else is.
    bool line_ok()
    {
        // This check has a side effect: it clears a time-out, so the next check starts from no
        // error. A port that has been closed meanwhile still counts as failed.
        const QSerialPort::SerialPortError error = port_->error();
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
            port_->clearError();
            return port_->isOpen();
        }
        return false;
    }

    std::unique_ptr<QSerialPort> port_;
    int timeout_ms_;
};

// ---------------------------------------------------------------------------------------
// Dry run.

class DryRunLink final : public CliLink {
public:
    // The stream is borrowed: the link never closes it, so it must stay open as long as the link
    // is used.
    explicit DryRunLink(std::FILE* out) : out_(out) {}

    Kind kind() const override { return Kind::dry_run; }

    void serial_write(std::string_view frame) override
    {
        note_written(frame, true);
        // The frame goes out byte for byte. Flushing after each one ties an output error to the
        // command that met it, instead of to a later one.
        if (std::fwrite(frame.data(), 1, frame.size(), out_) != frame.size() || std::fflush(out_) != 0)
            set_failure(FailureKind::write_failed, "cannot write standard output");
    }

private:
    std::FILE* out_;
};

// The link stays unset. Callers here use status 1 when no device could be reached and 2 when the
// port or the line could not be set up.
OpenResult failed(std::string error, int exit_status)
{
    OpenResult result;
    result.error = std::move(error);
    result.exit_status = exit_status;
    return result;
}

}  // namespace

// The default for links that have no serial input: no bytes, and no fault either.
bool CliLink::read_serial(int, std::string&)
{
    return true;
}

// Taking the failure also clears it, which makes room for the next one, since set_failure keeps
// only the first.
std::optional<CliLink::Failure> CliLink::take_failure()
{
    return std::exchange(failure_, std::nullopt);
}

// The base version sends nothing and only keeps the record; links that really transmit override
// it.
void CliLink::serial_write(std::string_view frame)
{
    note_written(frame, true);
}

// Serial and dry-run links inherit this, so a TCP/IP write on them fails visibly instead of being
// lost.
bool CliLink::tcp_write(const LinkState&, std::string_view command)
{
    note_written(command, false);
    set_failure(FailureKind::write_failed, "not a TCP/IP link");
    return false;
}

long CliLink::tcp_receive(const LinkState&, char*, std::size_t, std::chrono::steady_clock::time_point)
{
    set_failure(FailureKind::no_answer);
    return -1;
}

void CliLink::note_written(std::string_view command, bool framed)
{
    // Counts attempts, because it runs before the outcome of the write is known.
    ++commands_written_;
    // A framed command is unwrapped first, so last_command_ holds the bare command whichever link
    // sent it. The RS-485 setting is passed along for the unwrapping.
    if (framed)
        command = unframe_command(command, rs485_).command;
    last_command_.assign(without_line_end(command));
}

void CliLink::set_failure(FailureKind kind, std::string detail)
{
    // The first failure wins until it is taken, so what follows from it, such as a time-out after
    // a failed write, does not hide the cause.
    if (!failure_)
        failure_ = Failure{kind, std::move(detail)};
}

OpenResult open_tcp_client(const std::string& host, int port, int timeout_ms)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    // connectToHost only starts the attempt; this waits for its outcome. On failure the unique_ptr
    // frees the socket, and on success release() hands it to the link.
    if (!socket->waitForConnected(timeout_ms)) {
        return failed("cannot connect to " + host + ":" + std::to_string(port) + ": " +
                          text_of(socket->errorString()),
                      1);
    }
    OpenResult result;
    result.link = std::make_unique<CliTcpLink>(nullptr, socket.release(), timeout_ms);
    return result;
}

std::unique_ptr<DeviceListener> DeviceListener::open(const std::string& host, int port, PeerAllowList allowed,
                                                     Console& console, std::string& error)
{
    const QHostAddress address = host.empty() ? QHostAddress(QHostAddress::Any)
                                              : QHostAddress(QString::fromStdString(host));
    if (address.isNull()) {
        error = "--listen: \"" + host + "\" is not an IP address";
        return nullptr;
    }
    std::unique_ptr<DeviceListener> listener(new DeviceListener(std::move(allowed), console));
    // A burst of connect-and-reset is refused by the system, not queued for the wait.
    listener->server_->setListenBacklogSize(128);
    // Qt takes one connection from the system at a time: left to itself, it accepts every
    // connection that waits into a list of its own, where a poll on the listening socket
    // no longer sees them, and a device that came beside another would wait unseen while
    // nothing else happens. One at a time, the devices not taken yet stay in the system's
    // queue and the listening socket is readable as long as one waits.
    listener->server_->setMaxPendingConnections(1);
    if (!listener->server_->listen(address, static_cast<quint16>(port))) {
        error = "cannot listen on port " + std::to_string(port) + ": " +
                text_of(listener->server_->errorString());
        return nullptr;
    }
    if (port == 0)
        console.line("listening on port " + std::to_string(listener->server_->serverPort()));
    return listener;
}

DeviceListener::DeviceListener(PeerAllowList allowed, Console& console)
    : server_(std::make_unique<QTcpServer>()), allowed_(std::move(allowed)), console_(console)
{
}

// Defined here because deleting the server through its unique_ptr needs the complete QTcpServer
// type.
DeviceListener::~DeviceListener() = default;

std::optional<DeviceListener::Device> DeviceListener::next(int wait_ms, int timeout_ms)
{
    std::optional<Connection> connection = next_connection(wait_ms);
    if (!connection)
        return std::nullopt;
    return Device{std::make_unique<CliTcpLink>(nullptr, connection->socket.release(), timeout_ms),
                  std::move(connection->peer)};
}

int DeviceListener::descriptor() const
{
    return static_cast<int>(server_->socketDescriptor());
}

std::optional<DeviceListener::Connection> DeviceListener::next_connection(int wait_ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!server_->hasPendingConnections()) {
            const qint64 left = wait_ms - clock.elapsed();
            // wait_ms 0: only a connection the system holds already.
            if ((left <= 0 && wait_ms != 0) ||
                !server_->waitForNewConnection(static_cast<int>(std::max<qint64>(0, left))) ||
                !server_->hasPendingConnections())
                return std::nullopt;
        }
        std::unique_ptr<QTcpSocket> socket(server_->nextPendingConnection());
        if (!socket)
            continue;
        socket->setParent(nullptr);  // the link owns it
        const std::string peer = text_of(socket->peerAddress().toString()) + ":" +
                                 std::to_string(socket->peerPort());
        bool ipv4 = false;
        const quint32 number = socket->peerAddress().toIPv4Address(&ipv4);
        const Ipv4 address{static_cast<std::uint8_t>(number >> 24), static_cast<std::uint8_t>(number >> 16),
                           static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
        if (!allowed_.empty() && (!ipv4 || !peer_allowed(allowed_, address))) {
            console_.line("refused " + peer + ": not in --allow " + peer_allow_list_text(allowed_));
            socket->abort();
            continue;
        }
        // A close or reset that came while it waited is taken in here: such a connection
        // (a port scan's) is no device.
        socket->waitForReadyRead(0);
        if (socket->state() != QAbstractSocket::ConnectedState) {
            console_.line("passed over " + peer + ": it closed before its first command");
            continue;
        }
        socket->readAll();  // bytes from before the first command answer nothing
        return Connection{std::move(socket), peer};
    }
}

OpenResult open_tcp_server(const std::string& host, int port, const PeerAllowList& allowed, int accept_ms,
                           int timeout_ms, Console& console)
{
    std::string error;
    const std::unique_ptr<DeviceListener> listener = DeviceListener::open(host, port, allowed, console,
                                                                          error);
    if (!listener)
        return failed(error, 2);
    // The listener lives only until this function returns, so the port stops listening once the
    // one device has been taken.
    std::optional<DeviceListener::Device> device = listener->next(accept_ms, timeout_ms);
    if (!device)  // the first device is the one; later ones are refused
        return failed("no device connected within " + std::to_string(accept_ms / 1000) + " s", 1);
    OpenResult result;
    result.link = std::move(device->link);
    return result;
}

std::string serial_device_path(const std::string& device)
{
    // "ttyUSB0" becomes "/dev/ttyUSB0" and "sub/port" becomes "/dev/sub/port", while absolute
    // paths and those starting with "./" or "../" stay as given.
    if (device.starts_with('/') || device.starts_with("./") || device.starts_with("../"))
        return device;
    return "/dev/" + device;
}

OpenResult open_serial(const std::string& device, int timeout_ms)
{
    // Qt takes a path as it is, so the port opens exactly the file the messages name.
    const std::string path = serial_device_path(device);
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromLocal8Bit(path.c_str()));
    if (!port->open(QIODevice::ReadWrite))
        return failed("cannot open " + path + ": " + text_of(port->errorString()), 2);
    // The descriptor is valid only once the port is open, so the settings come after open(). The
    // port still owns it, and each early return below closes it with the port.
    const int fd = static_cast<int>(port->handle());
    if (const auto reason = set_serial_read_timeouts(fd))
        return failed(path + " refuses the read time-outs: " + *reason, 2);
    // The setup is told whether the path is a pseudo-terminal and returns a list of refused
    // settings; only the first of them is named in the error.
    const std::vector<SerialSetupFailure> failures = set_serial_line_settings(fd,
                                                                              is_pseudo_terminal(path, fd));
    if (!failures.empty())
        return failed(path + " refuses " + failures.front().setting + ": " + failures.front().reason, 2);
    port->clear();  // nothing from before the tool started counts as a reply
    OpenResult result;
    result.link = std::make_unique<CliSerialLink>(std::move(port), timeout_ms);
    return result;
}

OpenResult open_dry_run(std::FILE* out)
{
    OpenResult result;
    result.link = std::make_unique<DryRunLink>(out);
    return result;
}

}  // namespace tqz::cli
