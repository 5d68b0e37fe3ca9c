// Other display settings, each with its combo and Set button: the connector input, the page
// at power-on, the page mode, the font sizes and display offsets of the top and bottom lines.
// The video-loss background group is in the dialog but hidden and disabled.
//
// A change of the page mode goes through tqz::change_page_mode: every stored PAS follows the
// new page count, off and every page keep their meaning. The power-on list is filled again
// for the new count, which stores nothing; a stored page the new mode lacks shows no
// selection, and its Set sends nothing until a page is chosen.
#pragma once

#include "gui/dialogs/settings_dialog.h"

class QComboBox;

class OtherSettingsDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit OtherSettingsDialog(const DialogContext& context, QWidget* parent = nullptr);

private:
    void change_page_mode(int page_mode);

    QComboBox* power_on_ = nullptr;
};
