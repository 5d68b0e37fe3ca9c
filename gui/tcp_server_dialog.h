// The TCP/IP server dialog: listens for device connections on the port, lists the connected
// devices and selects the one that receives the following commands. Devices are accepted
// while the dialog that started listening is open.
#pragma once

#include "settings_dialog.h"
#include "socket_window.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class TcpServerDialog : public SettingsDialog, public SocketWindow {
    Q_OBJECT
public:
    explicit TcpServerDialog(Application& app, QWidget* parent = nullptr);

    QObject* socket_window_object() override { return this; }
    void refresh_client_list() override;

    void done(int result) override;

private:
    void start_listening();
    void stop();
    void select_device(int row);

    QLineEdit* place_ = nullptr;
    QListWidget* clients_ = nullptr;
    QLineEdit* port_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* disconnect_ = nullptr;
};
