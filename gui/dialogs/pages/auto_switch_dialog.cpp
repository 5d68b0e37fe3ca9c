#include "dialogs/pages/auto_switch_dialog.h"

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
#include "model/page_values.h"

namespace {

constexpr int kTimes = 100;  // 0..99 seconds

}  // namespace

AutoSwitchDialog::AutoSwitchDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("自動切換えの設定"), Replies::dispatched, parent)
{
    tqz::PageChoices& choices = context.page_choices;
    if (choices.selected_page < 0 || choices.selected_page >= tqz::kTitleLines)
        choices.selected_page = 0;

    listing_ = new ListingArea(
        QStringLiteral("time_listing"), QStringLiteral("切換え時間一覧"), QSize(540, 200),
        [this] {
            std::vector<ListingRow> rows;
            const int first = tqz::listing_first(this->context().page_choices.selected_page, tqz::kPageListingRows);
            for (int r = 0; r < tqz::kPageListingRows && first + r < tqz::kTitleLines; ++r)
                rows.push_back({QPoint(20 + 130 * (r / 8), 10 + 23 * (r % 8)),
                                QString::fromStdString(tqz::auto_switch_listing_row(image(), first + r))});
            return rows;
        },
        link().redraw_pending, this);

    auto* pages = make_combo(QStringLiteral("page"), page_number_entries(tqz::page_count(image())),
                             choices.selected_page, [this](int page) { choose_page(page); }, this);
    time_ = make_combo(QStringLiteral("time"), number_entries(0, kTimes, 0),
                       image().auto_switch_time[static_cast<std::size_t>(choices.selected_page)],
                       [this](int seconds) { store_time(seconds); }, this);
    // Opens at same_time_choice, which the dialog never changes. Choosing an entry applies it,
    // also the one the combo shows already.
    auto* same = make_combo(QStringLiteral("same_time"), number_entries(0, kTimes, 0), image().same_time_choice,
                            [this](int seconds) { apply_to_all(seconds); }, this);
    connect(same, &QComboBox::activated, this, &AutoSwitchDialog::apply_to_all);

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    connect(set, &QPushButton::clicked, this, [this] {
        const int page = this->context().page_choices.selected_page;
        if (!tqz::is_page_of_mode(image(), page))
            return;
        send_with([page](tqz::Session& s) { tqz::send_auto_switch_time(s, page); });
    });
    auto* set_all = make_button(QStringLiteral("set_all"), QStringLiteral("全設定"), this);
    connect(set_all, &QPushButton::clicked, this, [this] { send_with(tqz::send_all_auto_switch_times); });

    auto* grid = new QGridLayout;
    grid->addWidget(make_group(QStringLiteral("ページ"), pages, nullptr), 0, 0);
    grid->addWidget(make_group(QStringLiteral("時間（秒）"), time_, nullptr), 0, 1);
    grid->addWidget(make_group(QStringLiteral("同時間（秒）"), same, nullptr), 0, 2);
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
    apply_client_title(QStringLiteral("自動切換えの設定 "));
    listing_->redraw();
}

void AutoSwitchDialog::choose_page(int page)
{
    context().page_choices.selected_page = page;
    show_selected_time();
    listing_->redraw();
}

void AutoSwitchDialog::store_time(int seconds)
{
    std::int32_t& field = image().auto_switch_time[static_cast<std::size_t>(context().page_choices.selected_page)];
    if (field != seconds) {
        field = seconds;
        context().mark_unsaved();
    }
    listing_->redraw();
}

void AutoSwitchDialog::apply_to_all(int seconds)
{
    for (std::int32_t& field : image().auto_switch_time) {
        if (field != seconds) {
            field = seconds;
            context().mark_unsaved();
        }
    }
    show_selected_time();
    listing_->redraw();
}

void AutoSwitchDialog::show_selected_time()
{
    const QSignalBlocker blocker(time_);
    const int seconds = image().auto_switch_time[static_cast<std::size_t>(context().page_choices.selected_page)];
    time_->setCurrentIndex(seconds >= 0 && seconds < time_->count() ? seconds : -1);
}
