#include "dialogs/pages/title_position_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/pages/listing_area.h"
#include "dialogs/pages/page_entries.h"
#include "link/commands.h"
#include "model/page_listings.h"

namespace {

const QStringList kPositions{QStringLiteral("上"), QStringLiteral("下")};

}  // namespace

TitlePositionDialog::TitlePositionDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("タイトル表示位置"), Replies::dispatched, parent)
{
    tqz::PageChoices& choices = context.page_choices;
    if (choices.selected_page < 0 || choices.selected_page >= tqz::kTitleLines)
        choices.selected_page = 0;

    listing_ = new ListingArea(
        QStringLiteral("position_listing"), QStringLiteral("表示位置一覧"), QSize(540, 200),
        [this] {
            std::vector<ListingRow> rows;
            const int first = tqz::listing_first(this->context().page_choices.selected_page, tqz::kPageListingRows);
            for (int r = 0; r < tqz::kPageListingRows && first + r < tqz::kTitleLines; ++r)
                rows.push_back({QPoint(20 + 130 * (r / 8), 10 + 23 * (r % 8)),
                                QString::fromStdString(tqz::title_position_listing_row(image(), first + r))});
            return rows;
        },
        link().redraw_pending, this);

    // The page combo numbers all 256 pages, in either page mode.
    auto* pages = make_combo(QStringLiteral("page"), page_number_entries(tqz::kTitleLines), choices.selected_page,
                             [this](int page) { choose_page(page); }, this);
    position_ = make_combo(QStringLiteral("position"), kPositions,
                           image().title_position[static_cast<std::size_t>(choices.selected_page)],
                           [this](int position) { store_position(position); }, this);
    // Choosing an entry applies it, also the one the combo shows already.
    auto* same = make_combo(QStringLiteral("same_position"), kPositions, image().same_position_choice,
                            [this](int position) { apply_to_all(position); }, this);
    connect(same, &QComboBox::activated, this, &TitlePositionDialog::apply_to_all);

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    connect(set, &QPushButton::clicked, this, [this] {
        const int page = this->context().page_choices.selected_page;
        send_with([page](tqz::Session& s) { tqz::send_title_position(s, page); });
    });
    auto* set_all = make_button(QStringLiteral("set_all"), QStringLiteral("全設定"), this);
    connect(set_all, &QPushButton::clicked, this, [this] { send_with(tqz::send_all_title_positions); });

    auto* grid = new QGridLayout;
    grid->addWidget(make_group(QStringLiteral("ページ"), pages, nullptr), 0, 0);
    grid->addWidget(make_group(QStringLiteral("表示位置"), position_, nullptr), 0, 1);
    grid->addWidget(make_group(QStringLiteral("同表示位置"), same, nullptr), 0, 2);
    grid->addWidget(make_group(QStringLiteral("スレーブアドレス"), make_slave_address_combo(true, this), nullptr), 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(set_all);
    buttons->addStretch(1);
    buttons->addWidget(make_close_button(this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listing_, 0, Qt::AlignHCenter);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    reset_corner_clicks();
    apply_client_title(QStringLiteral("タイトル表示位置の設定 "));
    listing_->redraw();
}

void TitlePositionDialog::choose_page(int page)
{
    context().page_choices.selected_page = page;
    show_selected_position();
    listing_->redraw();
}

void TitlePositionDialog::store_position(int position)
{
    std::int32_t& field = image().title_position[static_cast<std::size_t>(context().page_choices.selected_page)];
    if (field != position) {
        field = position;
        context().mark_unsaved();
    }
    listing_->redraw();
}

void TitlePositionDialog::apply_to_all(int position)
{
    image().same_position_choice = position;
    for (std::int32_t& field : image().title_position) {
        if (field != position) {
            field = position;
            context().mark_unsaved();
        }
    }
    show_selected_position();
    listing_->redraw();
}

void TitlePositionDialog::show_selected_position()
{
    const QSignalBlocker blocker(position_);
    const int position = image().title_position[static_cast<std::size_t>(context().page_choices.selected_page)];
    position_->setCurrentIndex(position >= 0 && position < position_->count() ? position : -1);
}
