/*
 * Describes the title position to PerPageDialog, which supplies all the behaviour: the layout
 * names the image fields, the texts and the send functions. The base class keeps a reference to
 * the layout, so it has to outlive the dialog and is a constant of the file.
 */
#include "gui/dialogs/pages/title_position_dialog.h"

#include "core/link/commands.h"
#include "core/model/page_listings.h"

namespace {

// The index is the stored value: 0 is "上", 1 is "下". Defined before kLayout, which copies it
// during initialization.
const QStringList kPositions{QStringLiteral("上"), QStringLiteral("下")};

// The page combo numbers all 256 pages, in either page mode.
const PerPageLayout kLayout{
    .caption = QStringLiteral("タイトル表示位置"),
    .title_text = QStringLiteral("タイトル表示位置の設定 "),
    .listing_name = QStringLiteral("position_listing"),
    .listing_title = QStringLiteral("表示位置一覧"),
    .listing_row = tqz::title_position_listing_row,
    .values = &tqz::ConfigImage::title_position,
    .entries = kPositions,
    .value_name = QStringLiteral("position"),
    .value_title = QStringLiteral("表示位置"),
    .same_name = QStringLiteral("same_position"),
    .same_title = QStringLiteral("同表示位置"),
    .same_choice = &tqz::ConfigImage::same_position_choice,
    .same_choice_follows = true,
    .pages_of_mode = false,
    .send_one = tqz::send_title_position,
    .send_all = tqz::send_all_title_positions,
};

}  // namespace

TitlePositionDialog::TitlePositionDialog(const DialogContext& context, QWidget* parent)
    : PerPageDialog(context, kLayout, parent)
{
}
