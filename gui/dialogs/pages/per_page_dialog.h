// What the title display position and auto switching dialogs share: one value for each page,
// 32 pages at a time in a listing, a page combo, the value combo of the selected page, a
// same-value combo that puts one value on every page (nothing is sent), "設定" for the selected
// page and "全設定" for all pages in one command. Each dialog describes itself in a
// PerPageLayout and is otherwise this class.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QStringList>

#include "gui/dialogs/settings_dialog.h"
#include "core/model/config_image.h"

class ListingArea;
class QComboBox;

struct PerPageLayout {
    QString caption;     // the template caption
    QString title_text;  // what apply_client_title puts before the client address
    QString listing_name;
    QString listing_title;
    std::string (*listing_row)(const tqz::ConfigImage&, int page);
    std::array<std::int32_t, tqz::kTitleLines> tqz::ConfigImage::*values;
    QStringList entries;  // the value combo's entries, in value order
    QString value_name;
    QString value_title;
    QString same_name;
    QString same_title;
    std::int32_t tqz::ConfigImage::*same_choice;  // what the same-value combo opens at
    bool same_choice_follows = false;             // whether choosing there stores it too
    bool pages_of_mode = false;                   // the page combo lists the mode's pages only
    bool (*send_one)(tqz::Session&, int page);
    void (*send_all)(tqz::Session&);
};

class PerPageDialog : public SettingsDialog {
    Q_OBJECT
public:
    ListingArea* listing() const { return listing_; }

protected:
    PerPageDialog(const DialogContext& context, const PerPageLayout& layout, QWidget* parent);

private:
    std::int32_t& selected_value();
    void choose_page(int page);
    void store_value(int value);
    void apply_to_all(int value);
    void show_selected_value();

    const PerPageLayout& layout_;
    ListingArea* listing_ = nullptr;
    QComboBox* value_ = nullptr;
};
