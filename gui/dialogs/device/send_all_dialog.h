// Send all settings: the whole image to the device in one run of 310 steps, one every
// 300 ms (all 256 title lines, the 31 schedule days, then the single settings), after the
// question whether the unit is not in automatic switching. A refused title or an error
// reply stops the run and the dialog stays open; a run that went through closes it.
#pragma once

#include "dialogs/settings_dialog.h"

class QPushButton;

class SendAllDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit SendAllDialog(const DialogContext& context, QWidget* parent = nullptr);

protected:
    void bulk_finished() override;
};
