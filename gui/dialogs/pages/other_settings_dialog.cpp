/*
 * Lays out one combo and Set button per display setting, each bound to a field of the image and to
 * the command that sends it. The page mode is the exception: choosing it runs change_page_mode(),
 * because the mode decides how many pages exist and so which entries the power-on combo offers.
 * That method changes the image first, then corrects the shared page selection and refills the
 * power-on combo from the result.
 */
#include "gui/dialogs/pages/other_settings_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/pages/page_entries.h"
#include "core/link/commands.h"
#include "core/model/page_values.h"

namespace {

const QStringList kFontSizes{QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大")};

// The N pages of the page mode, then "PAS" at index N: the index is the stored value.
QStringList power_on_entries(const tqz::ConfigImage& image)
{
    // With 256 pages PAS is index 256, with 128 pages it is index 128, so the meaning of a stored
    // index depends on the page mode and the list must be built from the same image.
    QStringList entries = page_number_entries(tqz::page_count(image));
    entries << QStringLiteral("PAS");
    return entries;
}

}  // namespace

OtherSettingsDialog::OtherSettingsDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("その他"), Replies::dispatched, parent)
{
    tqz::ConfigImage& settings = image();
    const SettingsRow connector = make_choice_row(QStringLiteral("コネクター入力"),
                                                  QStringLiteral("connector_input"),
                                                  {QStringLiteral("ALARM "), QStringLiteral("REMOTE")},
                                                  settings.connector_input, tqz::connector_input_command);
    const SettingsRow power_on = make_choice_row(QStringLiteral("電源投入時ページ"),
                                                 QStringLiteral("power_on_page"), power_on_entries(settings),
                                                 settings.power_on_page, tqz::send_power_on_page);
    // Kept because change_page_mode() has to refill this combo, so it must be set before the page
    // mode can be changed.
    power_on_ = power_on.combo;

    auto* mode = make_combo(
        QStringLiteral("page_mode"), {QStringLiteral("Line 1"), QStringLiteral("Line 2")}, settings.page_mode,
        [this](int page_mode) { change_page_mode(page_mode); }, this);
    // Choosing a mode changes the image at once; the device hears of it only when this Set button
    // sends the command.
    QGroupBox* mode_box = make_group(QStringLiteral("ページ モード"), mode,
                                     make_set_button(QStringLiteral("page_mode"), tqz::page_mode_command));

    const SettingsRow font_top = make_choice_row(QStringLiteral("フォント サイズ上"),
                                                 QStringLiteral("font_size_top"), kFontSizes,
                                                 settings.font_size_top, tqz::font_size_top_command);
    const SettingsRow font_bottom = make_choice_row(QStringLiteral("フォント サイズ下"),
                                                    QStringLiteral("font_size_bottom"), kFontSizes,
                                                    settings.font_size_bottom, tqz::font_size_bottom_command);
    // The offsets run from 000 to 104. They start at 0, so the combo index is the offset itself,
    // unlike page lists, where index 0 is page 001.
    const SettingsRow offset_top = make_choice_row(QStringLiteral("上表示オフセット"),
                                                   QStringLiteral("offset_top"), number_entries(0, 105, 3),
                                                   settings.offset_top, tqz::offset_top_command);
    const SettingsRow offset_bottom = make_choice_row(
        QStringLiteral("下表示オフセット"), QStringLiteral("offset_bottom"), number_entries(0, 105, 3),
        settings.offset_bottom, tqz::offset_bottom_command);
    // Part of the dialog, yet never shown or enabled.
    const SettingsRow video_loss = make_choice_row(
        QStringLiteral("ビデオロス背景色"), QStringLiteral("video_loss_background"),
        {QStringLiteral("Normal"), QStringLiteral("Blue  ")}, settings.video_loss_background,
        tqz::video_loss_background_command);
    video_loss.box->setEnabled(false);
    // The explicit hide() is needed although the box sits in the grid: Qt shows a dialog's
    // children along with it unless they were hidden explicitly.
    video_loss.box->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(connector.box, 0, 0);
    grid->addWidget(power_on.box, 0, 1);
    grid->addWidget(mode_box, 0, 2);
    grid->addWidget(font_top.box, 1, 0);
    grid->addWidget(font_bottom.box, 1, 1);
    grid->addWidget(video_loss.box, 1, 2);
    grid->addWidget(offset_top.box, 2, 0);
    grid->addWidget(offset_bottom.box, 2, 1);
    grid->addWidget(make_slave_address_group(true), 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(make_close_button(this), 0, Qt::AlignRight);

    reset_corner_clicks();
    apply_client_title(QStringLiteral("その他の設定 "));
}

void OtherSettingsDialog::change_page_mode(int page_mode)
{
    tqz::ConfigImage& settings = image();
    // Choosing the present mode again must not convert stored values or mark the settings unsaved.
    if (settings.page_mode == page_mode)
        return;
    // The conversion comes first, since page_count() and power_on_entries() below read the new
    // mode from the image. A power-on page stored as PAS moves from 256 to 128 here; a refill
    // before this step would select by the old index.
    tqz::change_page_mode(settings, page_mode);
    context().mark_unsaved();
    tqz::PageChoices& choices = context().page_choices;
    // The selected page is shared with the other page dialogs. When 128 pages remain, a selection
    // of 200 goes back to 0, while 127, the last page, stays.
    if (tqz::page_count(settings) == 128 && choices.selected_page >= 128)
        choices.selected_page = 0;
    // The entries and the index to select come from the same converted image, so PAS is again the
    // last entry.
    refill(power_on_, power_on_entries(settings), settings.power_on_page);
}
