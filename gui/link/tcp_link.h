// What the TCP/IP dialogs need of the TCP/IP link: connect as client, listen as server, close
// every socket, and be told which dialog is open to receive the socket events. The program's
// TcpTransport implements it; dialog tests record the calls.
#pragma once

#include <cstdint>
#include <optional>

#include "core/model/config_image.h"

class QTcpSocket;
class SocketWindow;

// The other end of a connection.
struct TcpPeer {
    tqz::Ipv4 address{};
    std::uint16_t port = 0;
};

class TcpLink {
public:
    virtual ~TcpLink() = default;

    // Client role: connects to host `select_number` of the host list at `port_number`. True
    // while connecting (the outcome arrives as connect_completed or an error box), false
    // after a failure box.
    virtual bool tcp_connect(SocketWindow* window) = 0;
    // Server role: listens on `port_number`; true at once when already listening.
    virtual bool tcp_listen(SocketWindow* window) = 0;
    // Closes every socket and resets the client table and tcp_connected.
    virtual void tcp_close_all() = 0;

    // A TCP/IP dialog opened: it receives the socket events from now on, and the events that
    // waited for a dialog are taken (devices that connected meanwhile are accepted, a
    // connection that completed meanwhile completes). detach when it ends.
    virtual void attach(SocketWindow* window) = 0;
    virtual void detach(SocketWindow* window) = 0;

    virtual bool listening() const = 0;
    // The device the client socket is connected to, if it is.
    virtual std::optional<TcpPeer> connected_client() const = 0;

    // Server role, a push that serves several devices at once: the socket of the device in
    // `slot`, whose bytes the holder reads itself until release_device (the link drops none
    // of them meanwhile); null when no device holds the slot. A device that leaves is
    // released with its slot.
    virtual QTcpSocket* hold_device(int slot)
    {
        (void)slot;
        return nullptr;
    }
    virtual void release_device(int slot) { (void)slot; }
};
