// Read settings from the device: 306 reads in one run, one every 300 ms (all 256 title
// lines, the 31 schedule days, then nineteen single settings); every reply is decoded into
// the image as it arrives. Reading does not mark the data unsaved: the device holds the same
// values. The slave-address combo offers no broadcast, and a run on the broadcast address
// chosen elsewhere is refused: no device would answer it.
#pragma once

#include "gui/dialogs/settings_dialog.h"

class QCheckBox;

class ReadSettingsDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit ReadSettingsDialog(const DialogContext& context, QWidget* parent = nullptr);

protected:
    void bulk_finished() override;

private:
    QCheckBox* fast_ = nullptr;  // "高速": paced by the replies
};
