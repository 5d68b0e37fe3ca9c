// The TCP/IP dialog that receives the socket events (connection made, device accepted or
// gone): the dialog that was open when the socket was set up. Once that dialog has closed,
// the events of its sockets are no longer handled, as with the Windows version, whose socket
// notifications went to that window.
#pragma once

class QObject;

class SocketWindow {
public:
    virtual ~SocketWindow() = default;
    // The dialog itself; the transport watches it to know whether it is still open.
    virtual QObject* socket_window_object() = 0;
    // Client role: the connection to the host is established.
    virtual void connect_completed() {}
    // Server role: a device joined or left the client table.
    virtual void refresh_client_list() {}
};
