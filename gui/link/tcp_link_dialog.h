// What the TCP/IP client and server dialogs share: while open they receive the socket events
// of the link (SocketWindow), they reset the hidden entry's click counter when they open, and
// edit the TCP port in a "Port Number" group with their "接続" and "切断" buttons. The port
// text is stored as it is typed, without white space around it and at most 5 characters,
// and written to the preferences when the dialog ends (a failed write is reported).
#pragma once

#include "gui/dialogs/settings_dialog.h"
#include "gui/link/socket_window.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

class TcpLinkDialog : public SettingsDialog, public SocketWindow {
    Q_OBJECT
public:
    ~TcpLinkDialog() override;

    QObject* socket_window_object() override { return this; }

    // Ends the dialog and writes "p_port_number".
    void done(int result) override;

protected:
    TcpLinkDialog(const DialogContext& context, const QString& template_caption, QWidget* parent);

    // The port box with its two buttons.
    QGroupBox* make_port_group();
    // Puts the stored port into the port box (limit 5).
    void show_port_number();
    // The dialog is built: it receives the socket events from now on.
    void attach_to_link();

    QLineEdit* port_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* disconnect_ = nullptr;
};
