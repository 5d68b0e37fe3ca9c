// Insertion of a user-defined character into a title: the device puts registration G of its
// glyphs into title line L at character position I ("G" nnn "P" nnn "I" nn). The program's
// copy of the title does not change; the dialog says so, since a later Set of that title
// would overwrite the inserted character unless the titles are read back first.
//
// The size limits the registration numbers (256 small, 160 medium, 70 large) and positions
// (28, 21, 14); it is not sent. A change of size fills both lists again without storing:
// a number or position that the new lists still hold stays selected; one they lack shows no
// selection (the registration number is shared with the glyph dialogs and keeps its value),
// and Set sends nothing until a number and a position of the lists are chosen.
#pragma once

#include "gui/dialogs/settings_dialog.h"

class QComboBox;

class GlyphInsertionDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit GlyphInsertionDialog(const DialogContext& context, QWidget* parent = nullptr);

    // Registration numbers and positions offered for a size 0 small, 1 medium, 2 large.
    static int registrations(int size);
    static int positions(int size);

private:
    void change_size(int size);
    void send_insertion();

    QComboBox* numbers_ = nullptr;
    QComboBox* positions_ = nullptr;
};
