// The serial port dialog: COM1..COM6 and RS-232C or RS-485, stored and written to the
// preferences at once. The port in use changes at the next start; RS-232C/RS-485 at once.
#pragma once

#include "link/link_choice_dialog.h"

class SerialPortDialog : public LinkChoiceDialog {
    Q_OBJECT
public:
    explicit SerialPortDialog(const DialogContext& context, QWidget* parent = nullptr);
};
