// The title display position: top or bottom for each of the 256 pages, 32 pages at a time in
// a listing, one page's position ("設定") or all 256 in one "IDP" command ("全設定"); the
// same-position combo puts one position on every page (nothing is sent).
#pragma once

#include "dialogs/settings_dialog.h"

class ListingArea;
class QComboBox;

class TitlePositionDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit TitlePositionDialog(const DialogContext& context, QWidget* parent = nullptr);

    ListingArea* listing() const { return listing_; }

private:
    void choose_page(int page);
    void store_position(int position);
    void apply_to_all(int position);
    void show_selected_position();

    ListingArea* listing_ = nullptr;
    QComboBox* position_ = nullptr;
};
