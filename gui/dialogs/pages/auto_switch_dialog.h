// Auto switching: how many seconds (0..99) each page stays on screen, 32 pages at a time in
// a listing, one page's time ("設定") or the times of all N pages in one "PAST" command
// ("全設定"); the same-time combo puts one time on all 256 pages (nothing is sent).
//
// In 2-line mode the page combo has 128 pages; a selected line of 128 or more (left by the
// title editor, which numbers 256 lines) shows no selection there, and Set sends nothing
// until a page is chosen: that page does not exist in this mode.
#pragma once

#include "gui/dialogs/pages/per_page_dialog.h"

class AutoSwitchDialog : public PerPageDialog {
    Q_OBJECT
public:
    explicit AutoSwitchDialog(const DialogContext& context, QWidget* parent = nullptr);
};
