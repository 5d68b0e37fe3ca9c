// The TCP/IP server dialog: listens for device connections on the port, lists the connected
// devices (address and port, so that devices behind one address are told apart) and selects
// the one that receives the following commands. Devices are accepted while a server dialog
// is open; those that connect while none is open are taken when one opens. Its buttons show
// whether the server listens: "接続" starts listening, "切断" stops it (also when no device
// is left). Two fields say where it listens ("listen_address", empty: every interface) and
// which devices may connect ("allow_devices": addresses and networks, empty: all); both are
// kept in the preferences and checked when listening starts.
#pragma once

#include "core/link/link_state.h"
#include "gui/link/tcp_link_dialog.h"

class QLineEdit;
class QListWidget;

class TcpServerDialog : public TcpLinkDialog {
    Q_OBJECT
public:
    explicit TcpServerDialog(const DialogContext& context, QWidget* parent = nullptr);

    bool takes_devices() const override { return true; }
    void refresh_client_list() override;
    void done(int result) override;

    // "192.168.1.11:50123"
    static QString device_text(const tqz::ClientSlot& entry);

private:
    void start_listening();
    void stop();
    void select_device(int row);

    QLineEdit* place_ = nullptr;
    QLineEdit* listen_address_ = nullptr;
    QLineEdit* allow_devices_ = nullptr;
    QListWidget* clients_ = nullptr;
};
