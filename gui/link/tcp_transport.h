// The TCP/IP link: a client socket to one device of the host list, or a listening server
// with up to 96 device connections in the slots 1..96 of the client table (slot 0 is
// reserved; the 97th device is closed at once). Socket events reach the TCP/IP dialog that is
// open (SocketWindow); commands and their replies do not need it.
//
// The boxes keep their texts; where the system gives a reason it stands on a second line, and
// "[n]" carries Qt's socket error number (QAbstractSocket::SocketError).
//
// A reply is awaited in a local event loop that takes no operator input: the windows keep
// painting and the timers run (the clock; the link's own ticks are skipped by the guard the
// send runs under), mouse and keys wait until the reply or the time-out. The wait ends at the
// reply's deadline, which the core sets at the send (tqz::kTcpReplyWaitMs, 3 s after it),
// however many pieces of the reply come.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/link/link_state.h"
#include "core/link/link_trace.h"
#include "core/link/peer_allow_list.h"
#include "core/link/prompter.h"
#include "gui/link/socket_window.h"
#include "gui/link/tcp_link.h"
#include "core/model/config_image.h"

class ReentrancyGuard;

class TcpTransport : public QObject, public TcpLink {
    Q_OBJECT
public:
    // Connections the system queues before they are accepted: a burst of connect-and-reset
    // (a port scan) is refused by the system instead of filling the queue.
    static constexpr int kListenBacklog = 128;

    TcpTransport(tqz::LinkState& link, tqz::ConfigImage& image, tqz::Prompter& prompter,
                 ReentrancyGuard& guard, QObject* parent = nullptr);
    ~TcpTransport() override;

    bool tcp_connect(SocketWindow* window) override;
    bool tcp_listen(SocketWindow* window) override;
    void tcp_close_all() override;
    void attach(SocketWindow* window) override;
    void detach(SocketWindow* window) override;
    bool listening() const override { return server_ != nullptr; }
    std::optional<TcpPeer> connected_client() const override;
    QTcpSocket* hold_device(int slot) override;
    void release_device(int slot) override;

    quint16 listening_port() const;
    // True while the client socket is connecting (neither connected nor failed yet).
    bool connecting() const;
    // True while a command waits for its reply.
    bool awaiting_reply() const { return awaited_ != nullptr; }
    // The device of slot 1..96, if a device holds it.
    std::optional<TcpPeer> device(int slot) const;

    // Where the server role records the peers it refuses (the communication trace).
    void set_trace(tqz::LinkTrace* trace) { trace_ = trace; }

    // For the link: the socket chosen by the link state (client socket or slot select_number).
    bool write(const tqz::LinkState& link, std::string_view command);
    long receive(const tqz::LinkState& link, char* buffer, std::size_t capacity,
                 std::chrono::steady_clock::time_point deadline);

private:
    SocketWindow* window() const;
    QTcpSocket* socket_for(const tqz::LinkState& link) const;
    quint16 port() const;
    // Where `socket` goes, for a box: the client's host and port, or a device's slot.
    QString place_of(QTcpSocket* socket) const;
    void watch_socket(QTcpSocket* socket);
    void accept_pending();
    // Whether the peer of an accepted `socket` may take a slot; one that may not is closed.
    bool peer_allowed_here(QTcpSocket* socket);
    void complete_connection();
    void on_socket_error(QTcpSocket* socket, QAbstractSocket::SocketError error);
    void close_socket(QTcpSocket* socket);
    void wait_for_bytes(QTcpSocket* socket, std::chrono::steady_clock::time_point reply_deadline);
    int slot_of(const QTcpSocket* socket) const;
    void box(const QString& text, tqz::BoxIcon icon = tqz::BoxIcon::error);

    tqz::LinkState& link_;
    tqz::ConfigImage& image_;
    tqz::Prompter& prompter_;
    ReentrancyGuard& guard_;

    QPointer<QTcpSocket> client_;
    QPointer<QTcpServer> server_;
    QPointer<QObject> window_object_;
    SocketWindow* window_ = nullptr;
    bool completion_waits_ = false;  // the client connected while no dialog was open
    std::array<QPointer<QTcpSocket>, tqz::kClientSlots> slots_{};
    QTcpSocket* awaited_ = nullptr;  // the socket a reply is awaited on
    // The device sockets a push reads itself (hold_device): their bytes are not dropped here.
    std::array<bool, tqz::kClientSlots> held_{};
    tqz::LinkTrace* trace_ = nullptr;
    tqz::PeerAllowList allowed_;  // of the server that listens
};
