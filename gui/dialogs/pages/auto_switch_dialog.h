// Auto switching: how many seconds (0..99) each page stays on screen, 32 pages at a time in
// a listing, one page's time ("設定") or the times of all N pages in one "PAST" command
// ("全設定"); the same-time combo puts one time on all 256 pages (nothing is sent).
//
// In 2-line mode the page combo has 128 pages; a selected line of 128 or more (left by the
// title editor, which numbers 256 lines) shows no selection there, and Set sends nothing
// until a page is chosen: that page does not exist in this mode.
#pragma once

#include "dialogs/settings_dialog.h"

class ListingArea;
class QComboBox;

class AutoSwitchDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit AutoSwitchDialog(const DialogContext& context, QWidget* parent = nullptr);

    ListingArea* listing() const { return listing_; }

private:
    void choose_page(int page);
    void store_time(int seconds);
    void apply_to_all(int seconds);
    void show_selected_time();

    ListingArea* listing_ = nullptr;
    QComboBox* time_ = nullptr;
};
