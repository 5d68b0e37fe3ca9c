// The remote dialog: the remote mode and the pages of the eight connector inputs (shared
// with the alarm dialog, sent here as "RCA").
#pragma once

#include "gui/dialogs/device/connector_dialog.h"

class RemoteDialog : public ConnectorDialog {
    Q_OBJECT
public:
    explicit RemoteDialog(const DialogContext& context, QWidget* parent = nullptr);
};
