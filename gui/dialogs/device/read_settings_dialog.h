// Read settings from the device: 306 reads in one run, one every 300 ms (all 256 title
// lines, the 31 schedule days, then nineteen single settings); every reply is decoded into
// a scratch copy of the program's settings as it arrives (ScratchImage), taken only when the
// run completed: a run that stops half-way (an error, "No Connect", 中止) leaves the program's
// settings as they were and says so. Reading does not mark the data unsaved: the device holds the same
// values. The slave-address combo offers no broadcast, and a run on the broadcast address
// chosen elsewhere is refused: no device would answer it.
#pragma once

#include <memory>

#include "gui/dialogs/device/scratch_image.h"
#include "gui/dialogs/settings_dialog.h"

class QCheckBox;

class ReadSettingsDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit ReadSettingsDialog(const DialogContext& context, QWidget* parent = nullptr);

protected:
    void bulk_finished() override;
    void bulk_stopped(int last_step) override;

private:
    QCheckBox* fast_ = nullptr;              // "高速": paced by the replies
    std::unique_ptr<ScratchImage> scratch_;  // while a run goes: the program's settings
};
