// The interface dialog: serial (RS-232C/485) or TCP/IP, stored and written to the
// preferences at once. Locked while a TCP/IP link is up.
#pragma once

#include "settings_dialog.h"

class InterfaceDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit InterfaceDialog(Application& app, QWidget* parent = nullptr);
};
