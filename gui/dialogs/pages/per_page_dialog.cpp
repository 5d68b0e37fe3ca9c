#include "gui/dialogs/pages/per_page_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/listing_frame.h"
#include "gui/dialogs/pages/page_entries.h"
#include "core/model/page_listings.h"
#include "core/model/page_values.h"

PerPageDialog::PerPageDialog(const DialogContext& context, const PerPageLayout& layout, QWidget* parent)
    : SettingsDialog(context, layout.caption, Replies::dispatched, parent), layout_(layout)
{
    tqz::PageChoices& choices = context.page_choices;
    if (choices.selected_page < 0 || choices.selected_page >= tqz::kTitleLines)
        choices.selected_page = 0;

    listing_ = new ListingArea(
        layout.listing_name, layout.listing_title, QSize(540, 200),
        [this] {
            std::vector<ListingRow> rows;
            const int first = tqz::listing_first(this->context().page_choices.selected_page,
                                                 tqz::kPageListingRows);
            for (int r = 0; r < tqz::kPageListingRows && first + r < tqz::kTitleLines; ++r)
                rows.push_back({QPoint(20 + 130 * (r / 8), 10 + 23 * (r % 8)),
                                QString::fromStdString(layout_.listing_row(image(), first + r))});
            return rows;
        },
        link().redraw_pending, this);

    // In 2-line mode the auto-switching page combo has 128 pages: a selected line of 128 or
    // more (left by the title editor) shows no selection there, and Set sends the time of
    // that line's page number, as the device numbers it.
    const int pages_listed = layout.pages_of_mode ? tqz::page_count(image()) : tqz::kTitleLines;
    auto* pages = make_combo(
        QStringLiteral("page"), page_number_entries(pages_listed), choices.selected_page,
        [this](int page) { choose_page(page); }, this);
    value_ = make_combo(
        layout.value_name, layout.entries, selected_value(), [this](int value) { store_value(value); }, this);
    // Choosing an entry applies it, also the one the combo shows already.
    auto* same = make_combo(
        layout.same_name, layout.entries, image().*layout.same_choice,
        [this](int value) { apply_to_all(value); }, this);
    connect(same, &QComboBox::activated, this, &PerPageDialog::apply_to_all);

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    connect(set, &QPushButton::clicked, this, [this] {
        const int page = this->context().page_choices.selected_page;
        send_with([this, page](tqz::Session& s) { layout_.send_one(s, page); });
    });
    auto* set_all = make_button(QStringLiteral("set_all"), QStringLiteral("全設定"), this);
    connect(set_all, &QPushButton::clicked, this, [this] { send_with(layout_.send_all); });

    auto* grid = new QGridLayout;
    grid->addWidget(make_group(QStringLiteral("ページ"), pages, nullptr), 0, 0);
    grid->addWidget(make_group(layout.value_title, value_, nullptr), 0, 1);
    grid->addWidget(make_group(layout.same_title, same, nullptr), 0, 2);
    grid->addWidget(make_slave_address_group(true), 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(set_all);
    buttons->addStretch(1);
    buttons->addWidget(make_close_button(this));

    lay_out_listing_frame(this, listing_, {grid, buttons});

    reset_corner_clicks();
    apply_client_title(layout.title_text);
    listing_->redraw();
}

std::int32_t& PerPageDialog::selected_value()
{
    // Returns a reference into the image, so assigning to it changes the stored setting directly.
    // The selected page must be a valid index of the array.
    return (image().*layout_.values)[static_cast<std::size_t>(context().page_choices.selected_page)];
}

void PerPageDialog::choose_page(int page)
{
    context().page_choices.selected_page = page;
    show_selected_value();
    listing_->redraw();
}

void PerPageDialog::store_value(int value)
{
    std::int32_t& field = selected_value();
    // The settings are marked unsaved only for a real change; choosing the stored value again just
    // redraws.
    if (field != value) {
        field = value;
        context().mark_unsaved();
    }
    listing_->redraw();
}

void PerPageDialog::apply_to_all(int value)
{
    if (layout_.same_choice_follows)
        image().*layout_.same_choice = value;
    // Covers the whole array, including pages that the current page mode does not list.
    for (std::int32_t& field : image().*layout_.values) {
        if (field != value) {
            field = value;
            context().mark_unsaved();
        }
    }
    // The selected page's field may have changed along with the others, so the value combo has to
    // be brought into line.
    show_selected_value();
    listing_->redraw();
}

void PerPageDialog::show_selected_value()
{
    // Without the blocker, setCurrentIndex() would signal a change and could run store_value() as
    // if the operator had chosen the entry.
    const QSignalBlocker blocker(value_);
    const int value = selected_value();
    // A value outside the list shows no selection and stays as stored: with 100 entries, 99
    // selects the last one and 100 gives -1.
    value_->setCurrentIndex(value >= 0 && value < value_->count() ? value : -1);
}
