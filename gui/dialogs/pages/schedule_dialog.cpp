#include "gui/dialogs/pages/schedule_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/dialogs/fast_choice.h"
#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/listing_frame.h"
#include "gui/dialogs/pages/page_entries.h"
#include "core/link/unheld_values.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/model/page_listings.h"
#include "core/model/page_values.h"

namespace {

// make_combo connects currentIndexChanged to a store callback, so moving a combo from the program
// would write the shown value back into the image. The blocker prevents that. A value without an
// entry is shown blank (-1) while the image keeps it as it is.
void select_without_storing(QComboBox* combo, int index)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

}  // namespace

ScheduleDialog::ScheduleDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("スケジュール"), Replies::dispatched, parent)
{
    tqz::PageChoices& choices = context.page_choices;
    choices.schedule_day = std::clamp(choices.schedule_day, 0, tqz::kScheduleDays - 1);
    choices.schedule_entry = std::clamp(choices.schedule_entry, 0, tqz::kScheduleEntries - 1);

    listing_ = new ListingArea(
        QStringLiteral("schedule_listing"), QStringLiteral("スケジュール一覧"), QSize(500, 205),
        [this] {
            // Each heading stands over its field of the rows ("01 = 07:30 P012"), wherever the
            // proportional font puts the field.
            const QFontMetrics metrics = listing_ ? listing_->fontMetrics() : fontMetrics();
            const double unit = std::max(1.0, metrics.height() / 16.0);
            const auto offset = [&](const char* before) {
                return static_cast<int>(metrics.horizontalAdvance(QString::fromUtf8(before)) / unit);
            };
            const int hour = offset("01 = ");
            const int minute = offset("01 = 07:");
            const int page = offset("01 = 07:30 ");
            std::vector<ListingRow> rows;
            for (int column = 0; column < 3; ++column) {
                const int x = 20 + 160 * column;
                rows.push_back({QPoint(x + hour, 1), QStringLiteral("時"), true});
                rows.push_back({QPoint(x + minute, 1), QStringLiteral("分"), true});
                rows.push_back({QPoint(x + page, 1), QStringLiteral("ページ"), true});
            }
            const int day = this->context().page_choices.schedule_day;
            for (int e = 0; e < tqz::kScheduleListingRows; ++e)
                rows.push_back({QPoint(20 + 160 * (e / 8), 20 + 23 * (e % 8)),
                                QString::fromStdString(tqz::schedule_listing_row(image(), day, e))});
            return rows;
        },
        link().redraw_pending, this);

    auto* day = make_combo(
        QStringLiteral("day"), number_entries(1, tqz::kScheduleDays, 2), choices.schedule_day,
        [this](int index) {
            this->context().page_choices.schedule_day = index;
            show_entry();
            listing_->redraw();
        },
        this);
    auto* pattern = make_combo(
        QStringLiteral("pattern"), number_entries(1, tqz::kScheduleEntries, 2), choices.schedule_entry,
        [this](int index) {
            this->context().page_choices.schedule_entry = index;
            show_entry();
            listing_->redraw();
        },
        this);
    hour_ = make_combo(
        QStringLiteral("hour"), number_entries(0, 24, 2), -1,
        [this](int hour) { store(entry_field(image().schedule_hour), hour); }, this);
    minute_ = make_combo(
        QStringLiteral("minute"), number_entries(0, 60, 2), -1,
        [this](int minute) { store(entry_field(image().schedule_minute), minute); }, this);
    QStringList pages = page_number_entries(tqz::page_count(image()));
    pages << QStringLiteral("PAS") << QStringLiteral("---");
    page_ = make_combo(
        QStringLiteral("page"), pages, -1,
        [this](int index) {
            store(entry_field(image().schedule_page), tqz::schedule_page_of_choice(image(), index));
        },
        this);
    show_entry();

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    connect(set, &QPushButton::clicked, this, [this] {
        const int day_index = this->context().page_choices.schedule_day;
        send_with([day_index](tqz::Session& s) { tqz::send_schedule_day(s, day_index); });
    });
    auto* set_all = make_button(QStringLiteral("set_all"), QStringLiteral("全設定"), this);
    connect(set_all, &QPushButton::clicked, this, [this] {
        // Values the device cannot hold are named first (not again during a run).
        if (!bulk_running() &&
            !tqz::confirm_unheld_values(session().prompter, image(), tqz::UnheldScope::schedule))
            return;
        // "高速": the next day goes once the reply to the one before has been handled.
        tqz::BulkRunPlan plan = tqz::all_schedule_days_plan();
        plan.paced_by_replies = tqz::paces_by_replies(link(), fast_->isChecked());
        start_bulk(std::move(plan), tqz::bulk_period_ms(link(), run_period_ms_, fast_->isChecked()), true,
                   true);
    });
    fast_ = make_fast_check_box(this, context.preferences);
    auto* off = make_button(QStringLiteral("day_off"), QStringLiteral("日OFF"), this);
    connect(off, &QPushButton::clicked, this, &ScheduleDialog::day_off);

    auto* grid = new QGridLayout;
    grid->addWidget(make_group(QStringLiteral("日"), day, nullptr), 0, 0);
    grid->addWidget(make_group(QStringLiteral("パターン番号"), pattern, nullptr), 0, 1);
    grid->addWidget(make_group(QStringLiteral("時"), hour_, nullptr), 0, 2);
    grid->addWidget(make_group(QStringLiteral("分"), minute_, nullptr), 0, 3);
    grid->addWidget(make_group(QStringLiteral("ページ"), page_, nullptr), 0, 4);
    grid->addWidget(make_slave_address_group(true), 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(set_all);
    buttons->addWidget(fast_);
    buttons->addWidget(off);
    buttons->addStretch(1);
    buttons->addWidget(make_close_button(this));

    lay_out_listing_frame(this, listing_, {grid, make_progress_group(this), buttons});

    reset_corner_clicks();
    apply_client_title(QStringLiteral("スケジュールの設定 "));
    listing_->redraw();
}

// Works for any of the three field arrays and returns a reference into it, so that callers can
// read or write the entry. The indexes are not checked here: the constructor's clamp and the
// combos' indexes keep them in range.
std::int32_t& ScheduleDialog::entry_field(
    std::array<std::array<std::int32_t, tqz::kScheduleEntries>, tqz::kScheduleDays>& fields)
{
    const tqz::PageChoices& choices = context().page_choices;
    return fields[static_cast<std::size_t>(choices.schedule_day)]
                 [static_cast<std::size_t>(choices.schedule_entry)];
}

// An unchanged value does not mark the data as unsaved. The field is a reference into the image,
// so the redraw already shows the new value.
void ScheduleDialog::store(std::int32_t& field, int value)
{
    if (field != value) {
        field = value;
        context().mark_unsaved();
    }
    listing_->redraw();
}

void ScheduleDialog::show_entry()
{
    select_without_storing(hour_, entry_field(image().schedule_hour));
    select_without_storing(minute_, entry_field(image().schedule_minute));
    select_without_storing(page_, tqz::schedule_choice_of_page(image(), entry_field(image().schedule_page)));
}

void ScheduleDialog::day_off()
{
    // The test for an entry that is still on must come before the fill, after which all are off.
    // Hours and minutes stay, so choosing a page again brings an entry back at its old time.
    auto& day = image().schedule_page[static_cast<std::size_t>(context().page_choices.schedule_day)];
    if (std::any_of(day.begin(), day.end(), [](std::int32_t page) { return page != tqz::kScheduleOff; }))
        context().mark_unsaved();
    day.fill(tqz::kScheduleOff);
    show_entry();
    listing_->redraw();
}

// end_bulk calls this for a finished run but not for a stopped or aborted one, which leaves the
// dialog open. The result 2 is the one the Close button gives.
void ScheduleDialog::bulk_finished()
{
    done(2);
}
