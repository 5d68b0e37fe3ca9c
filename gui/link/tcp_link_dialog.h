// What the TCP/IP client and server dialogs share: they receive the socket events of the
// sockets they set up, reset the hidden entry's click counter when they open, and edit the
// TCP port in a "Port Number" group with their "接続" and "切断" buttons. The port text is
// stored as it is typed (at most 5 characters) and written to the preferences when the
// dialog ends.
#pragma once

#include "dialogs/settings_dialog.h"
#include "link/socket_window.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

class TcpLinkDialog : public SettingsDialog, public SocketWindow {
    Q_OBJECT
public:
    QObject* socket_window_object() override { return this; }

    // Ends the dialog and writes "p_port_number".
    void done(int result) override;

protected:
    TcpLinkDialog(const DialogContext& context, const QString& template_caption, QWidget* parent);

    // The port box with its two buttons.
    QGroupBox* make_port_group();
    // Puts the stored port into the port box (limit 5).
    void show_port_number();

    QLineEdit* port_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* disconnect_ = nullptr;
};
