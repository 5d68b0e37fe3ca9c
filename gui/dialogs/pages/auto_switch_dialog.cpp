/*
 * Fills in one constant PerPageLayout and hands it to PerPageDialog, which does all the work: it
 * reads and writes the image through the layout's member pointers and sends through its two send
 * functions. The entries start at 0, so a combo index is the number of seconds itself: index 5
 * shows "5" and stores 5.
 */
#include "gui/dialogs/pages/auto_switch_dialog.h"

#include "gui/dialogs/pages/page_entries.h"
#include "core/link/commands.h"
#include "core/model/page_listings.h"

namespace {

constexpr int kTimes = 100;  // 0..99 seconds

// The same-time combo opens at same_time_choice, which the dialog never changes.
const PerPageLayout kLayout{
    .caption = QStringLiteral("自動切換えの設定"),
    .title_text = QStringLiteral("自動切換えの設定 "),
    .listing_name = QStringLiteral("time_listing"),
    .listing_title = QStringLiteral("切換え時間一覧"),
    .listing_row = tqz::auto_switch_listing_row,
    .values = &tqz::ConfigImage::auto_switch_time,
    .entries = number_entries(0, kTimes, 0),
    .value_name = QStringLiteral("time"),
    .value_title = QStringLiteral("時間（秒）"),
    .same_name = QStringLiteral("same_time"),
    .same_title = QStringLiteral("同時間（秒）"),
    .same_choice = &tqz::ConfigImage::same_time_choice,
    .same_choice_follows = false,
    .pages_of_mode = true,
    .send_one = tqz::send_auto_switch_time,
    .send_all = tqz::send_all_auto_switch_times,
};

}  // namespace

AutoSwitchDialog::AutoSwitchDialog(const DialogContext& context, QWidget* parent)
    : PerPageDialog(context, kLayout, parent)
{
}
