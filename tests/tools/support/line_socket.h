// A TCP connection for tests that talk in lines: the test's side of a simulated device's
// link (a client of --tcp-listen, or a connection a test server accepted from
// --tcp-connect). Blocking, with generous time-outs.
#pragma once

#include <QTcpSocket>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/sim_process.h"

class QTcpServer;

namespace tqz::test {

class LineSocket {
public:
    LineSocket();
    // Takes a connection accepted by a server.
    explicit LineSocket(QTcpSocket* accepted);
    ~LineSocket();
    LineSocket(LineSocket&&) noexcept;
    LineSocket& operator=(LineSocket&&) noexcept;

    // Connects to 127.0.0.1:port.
    bool connect_to(quint16 port, int timeout_ms = kProcessTimeoutMs);
    bool send(std::string_view bytes);

    // The next line with its LF; nullopt when none ended in time or the peer closed.
    std::optional<std::string> read_line(int timeout_ms = kProcessTimeoutMs);
    // The next line after sending `command`.
    std::optional<std::string> exchange(std::string_view command, int timeout_ms = kProcessTimeoutMs);
    // The bytes of the next read as they came (one piece of a reply split in two writes);
    // bytes already received are returned at once. Empty when nothing came in time.
    std::string read_piece(int timeout_ms = kProcessTimeoutMs);
    // Whether any byte has arrived that no read has taken yet (without waiting).
    bool has_unread();

    QTcpSocket& socket() { return *socket_; }

private:
    std::unique_ptr<QTcpSocket> socket_;
    std::string buffer_;
};

// Accepts the next connection on `server`; nullopt when none came in time.
std::optional<LineSocket> accept_line_socket(QTcpServer& server, int timeout_ms = kProcessTimeoutMs);

}  // namespace tqz::test
