// The TCP/IP server dialog: listens for device connections on the port, lists the connected
// devices and selects the one that receives the following commands. Devices are accepted
// while the dialog that started listening is open.
#pragma once

#include "link/tcp_link_dialog.h"

class QLineEdit;
class QListWidget;

class TcpServerDialog : public TcpLinkDialog {
    Q_OBJECT
public:
    explicit TcpServerDialog(const DialogContext& context, QWidget* parent = nullptr);

    void refresh_client_list() override;

private:
    void start_listening();
    void stop();
    void select_device(int row);

    QLineEdit* place_ = nullptr;
    QListWidget* clients_ = nullptr;
};
