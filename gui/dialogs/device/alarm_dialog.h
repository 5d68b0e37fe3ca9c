// The alarm dialog: the alarm mode, the hold time, the input polarity, whether the alarm is
// shown and whether the display returns after it, and the pages of the eight connector
// inputs (shared with the remote dialog). One "設定" per setting; the hold time is checked
// when it is sent (a number of at least 3 seconds).
#pragma once

#include "gui/dialogs/device/connector_dialog.h"

class AlarmDialog : public ConnectorDialog {
    Q_OBJECT
public:
    explicit AlarmDialog(const DialogContext& context, QWidget* parent = nullptr);
};
