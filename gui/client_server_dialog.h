// The client/server dialog: the TCP/IP role, stored and written to the preferences at once.
// Locked while a TCP/IP link is up.
#pragma once

#include "settings_dialog.h"

class ClientServerDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit ClientServerDialog(Application& app, QWidget* parent = nullptr);
};
