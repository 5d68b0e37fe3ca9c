// The TCP/IP client dialog: keeps the host list (in the preferences), selects the host to
// connect to, edits the port, connects and disconnects.
#pragma once

#include <QString>

#include "link/tcp_link_dialog.h"

class IpAddressEdit;
class QListWidget;

class TcpClientDialog : public TcpLinkDialog {
    Q_OBJECT
public:
    explicit TcpClientDialog(const DialogContext& context, QWidget* parent = nullptr);

    // "192 .168 .001 .010" for 192.168.1.10.
    static QString host_entry_text(const tqz::Ipv4& address);

    void connect_completed() override;

private:
    void add_host();
    void delete_host();
    void select_host(int row);
    void connect_host();
    void disconnect_host();
    void write_host_keys(int entry);

    IpAddressEdit* address_ = nullptr;
    QListWidget* hosts_ = nullptr;
};
