// The TCP/IP dialog that is open and receives the socket events (connection made, device
// accepted or gone). It attaches itself to the link when it opens and detaches when it ends.
// Events that need a dialog wait while none is open: devices that connect are accepted, and a
// connection that completed is announced, once a TCP/IP dialog opens again. A device that
// leaves frees its slot at once, dialog or not.
#pragma once

class QObject;

class SocketWindow {
public:
    virtual ~SocketWindow() = default;
    // The dialog itself; the transport watches it to know whether it still exists.
    virtual QObject* socket_window_object() = 0;
    // Whether devices that connect are accepted while this dialog is open (the server
    // dialog).
    virtual bool takes_devices() const { return false; }
    // Client role: the connection to the host is established.
    virtual void connect_completed() {}
    // Server role: a device joined or left the client table.
    virtual void refresh_client_list() {}
};
