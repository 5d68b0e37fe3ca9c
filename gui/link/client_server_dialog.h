// The client/server dialog: the TCP/IP role, stored and written to the preferences at once.
// Locked while a TCP/IP link is up.
#pragma once

#include "gui/link/link_choice_dialog.h"

class ClientServerDialog : public LinkChoiceDialog {
    Q_OBJECT
public:
    explicit ClientServerDialog(const DialogContext& context, QWidget* parent = nullptr);
};
