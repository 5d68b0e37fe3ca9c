// What the TCP/IP dialogs need of the TCP/IP link: connect as client, listen as server, and
// close every socket. The program's TcpTransport implements it; dialog tests record the calls.
#pragma once

class SocketWindow;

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
};
