// The interface dialog: serial (RS-232C/485) or TCP/IP, stored and written to the
// preferences at once; the serial port is opened or closed at once to match. Locked while a
// TCP/IP link is up.
#pragma once

#include "gui/link/link_choice_dialog.h"

class InterfaceDialog : public LinkChoiceDialog {
    Q_OBJECT
public:
    explicit InterfaceDialog(const DialogContext& context, QWidget* parent = nullptr);
};
