// The TCP/IP link: a client socket to one device of the host list, or a listening server
// with up to 96 device connections in the slots 1..96 of the client table (slot 0 is
// reserved; the 97th device is closed at once). Events of a socket are handled while the
// dialog that set it up is open (SocketWindow); commands and their replies do not need it.
//
// The boxes keep their texts; where the system gives a reason it stands on a second line, and
// "[n]" carries Qt's socket error number (QAbstractSocket::SocketError).
//
// A reply is awaited by blocking on the socket (QTcpSocket::waitForReadyRead), which costs
// no processor time while it waits; the wait ends after kReplyWaitMs (3 s) without bytes.
// While it blocks, no event of the program is handled, the timers included.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "link/link_state.h"
#include "link/prompter.h"
#include "model/config_image.h"
#include "link/socket_window.h"
#include "link/tcp_link.h"

class ReentrancyGuard;

class TcpTransport : public QObject, public TcpLink {
    Q_OBJECT
public:
    static constexpr int kReplyWaitMs = 3000;
    static constexpr int kListenBacklog = 5;

    TcpTransport(tqz::LinkState& link, tqz::ConfigImage& image, tqz::Prompter& prompter,
                 ReentrancyGuard& guard, QObject* parent = nullptr);
    ~TcpTransport() override;

    bool tcp_connect(SocketWindow* window) override;
    bool tcp_listen(SocketWindow* window) override;
    void tcp_close_all() override;

    bool listening() const { return server_ != nullptr; }
    quint16 listening_port() const;

    // For the link: the socket chosen by the link state (client socket or slot select_number).
    bool write(const tqz::LinkState& link, std::string_view command);
    long receive(const tqz::LinkState& link, char* buffer, std::size_t capacity);

private:
    struct Registration {
        QPointer<QObject> object;
        SocketWindow* window = nullptr;
        SocketWindow* get() const { return object ? window : nullptr; }
    };

    QTcpSocket* socket_for(const tqz::LinkState& link) const;
    quint16 port() const;
    void watch_socket(QTcpSocket* socket, const Registration& registration);
    void accept_pending();
    void on_socket_closed(QTcpSocket* socket);
    void on_socket_error(QTcpSocket* socket, QAbstractSocket::SocketError error);
    void close_socket(QTcpSocket* socket);
    void drop_unrequested_bytes(QTcpSocket* socket);
    int slot_of(const QTcpSocket* socket) const;
    void box(const QString& text, tqz::BoxIcon icon = tqz::BoxIcon::error);

    tqz::LinkState& link_;
    tqz::ConfigImage& image_;
    tqz::Prompter& prompter_;
    ReentrancyGuard& guard_;

    QPointer<QTcpSocket> client_;
    QPointer<QTcpServer> server_;
    Registration server_window_;
    std::array<QPointer<QTcpSocket>, tqz::kClientSlots> slots_{};
    bool awaiting_ = false;
};
