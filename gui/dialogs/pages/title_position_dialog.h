// The title display position: top or bottom for each of the 256 pages, 32 pages at a time in
// a listing, one page's position ("設定") or all 256 in one "IDP" command ("全設定"); the
// same-position combo puts one position on every page (nothing is sent).
#pragma once

#include "gui/dialogs/pages/per_page_dialog.h"

class TitlePositionDialog : public PerPageDialog {
    Q_OBJECT
public:
    explicit TitlePositionDialog(const DialogContext& context, QWidget* parent = nullptr);
};
