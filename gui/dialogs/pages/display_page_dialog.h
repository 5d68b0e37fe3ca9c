// The display page: which page the device shows ("P" nnn, or "PAS" for automatic switching)
// and the display switch ("IDON" / "IDOF"), each with its own Set button.
//
// A stored page that the page mode does not have (a page above 128 in 2-line mode) shows no
// selection, and Set sends nothing until a page is chosen.
#pragma once

#include "gui/dialogs/settings_dialog.h"

class DisplayPageDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit DisplayPageDialog(const DialogContext& context, QWidget* parent = nullptr);
};
