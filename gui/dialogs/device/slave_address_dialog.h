// The device slave-address dialog: chooses which unit on the RS-485 bus the following
// commands address. It sends nothing.
#pragma once

#include "gui/dialogs/settings_dialog.h"

class SlaveAddressDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit SlaveAddressDialog(const DialogContext& context, QWidget* parent = nullptr);
};
