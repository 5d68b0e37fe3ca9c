/*
 * Turns a TCP stream into lines or raw pieces for a test, driving the socket with Qt's blocking
 * waits so that no event loop has to run. Bytes past the wanted line stay in buffer_, which the
 * reading calls share. A default-made object needs connect_to before send; one from
 * accept_line_socket is already connected.
 */
#include "support/line_socket.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <algorithm>

namespace tqz::test {

LineSocket::LineSocket() : socket_(std::make_unique<QTcpSocket>())
{
    ensure_qt_application();
}

LineSocket::LineSocket(QTcpSocket* accepted) : socket_(accepted)
{
    // A pending socket is the server's child; cutting that tie leaves the unique_ptr as sole
    // owner, so it is not deleted twice.
    socket_->setParent(nullptr);
}

LineSocket::~LineSocket() = default;
LineSocket::LineSocket(LineSocket&&) noexcept = default;
LineSocket& LineSocket::operator=(LineSocket&&) noexcept = default;

bool LineSocket::connect_to(quint16 port, int timeout_ms)
{
    socket_->connectToHost(QHostAddress::LocalHost, port);
    return socket_->waitForConnected(timeout_ms);
}

bool LineSocket::send(std::string_view bytes)
{
    const qint64 written = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size()))
        return false;
    // write only queues the bytes; the time-out bounds each wait, not the whole send.
    while (socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(kProcessTimeoutMs))
            return false;
    }
    return true;
}

std::optional<std::string> LineSocket::read_line(int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        // Reading before the state check still delivers a line that came just before the peer
        // closed. From "a\nb", "a\n" is returned and "b" stays buffered.
        const QByteArray bytes = socket_->readAll();
        buffer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end + 1);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (deadline.hasExpired() || socket_->state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        socket_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

// Returns the oldest unread line, so earlier replies must be read first or one is taken for the
// answer.
std::optional<std::string> LineSocket::exchange(std::string_view command, int timeout_ms)
{
    if (!send(command))
        return std::nullopt;
    return read_line(timeout_ms);
}

std::string LineSocket::read_piece(int timeout_ms)
{
    if (buffer_.empty() && socket_->bytesAvailable() == 0)
        socket_->waitForReadyRead(timeout_ms);
    const QByteArray bytes = socket_->readAll();
    std::string piece = std::move(buffer_);
    // A moved-from string has unspecified contents.
    buffer_.clear();
    piece.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return piece;
}

bool LineSocket::has_unread()
{
    // A zero wait lets Qt pick up bytes the system already holds, without blocking.
    socket_->waitForReadyRead(0);
    return !buffer_.empty() || socket_->bytesAvailable() > 0;
}

std::optional<LineSocket> accept_line_socket(QTcpServer& server, int timeout_ms)
{
    ensure_qt_application();
    if (!server.hasPendingConnections() && !server.waitForNewConnection(timeout_ms))
        return std::nullopt;
    QTcpSocket* socket = server.nextPendingConnection();
    if (socket == nullptr)
        return std::nullopt;
    return LineSocket(socket);
}

}  // namespace tqz::test
