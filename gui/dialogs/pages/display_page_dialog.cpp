/*
 * Builds a dialog of two independent choices, the page to show and the display switch, each
 * pairing a combo with a send step for its Set button. The page lives in the image and the switch
 * in the shared page choices; both steps read the value when they run, not when the dialog is
 * built.
 */
#include "gui/dialogs/pages/display_page_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/dialogs/pages/page_entries.h"
#include "core/link/commands.h"
#include "core/link/prompter.h"
#include "core/model/page_values.h"

DisplayPageDialog::DisplayPageDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("表示ページ"), Replies::dispatched, parent)
{
    // The N pages, then "PAS " at index N: the index is the stored value.
    QStringList pages = page_number_entries(tqz::page_count(image()));
    pages << QStringLiteral("PAS ");
    const SettingsRow page = make_choice_row(
        QStringLiteral("ページ"), QStringLiteral("display_page"), pages, image().display_page,
        [](tqz::Session& s) {
            // A page the page mode lacks has no entry: the operator is told what to choose.
            if (tqz::is_page_or_pas(s.image, s.image.display_page))
                tqz::send_display_page(s);
            else
                tqz::show_warning(s.prompter, "表示するページを選択してください。");
        },
        Kept::not_in_file);

    tqz::PageChoices& choices = context.page_choices;
    // The lambda captures the object that the reference names, not the local name, so it stays
    // usable after the constructor returns as long as the page choices outlive the dialog.
    const SettingsRow on_off = make_choice_row(
        QStringLiteral("表示ON/OFF"), QStringLiteral("display_on"),
        {QStringLiteral("OFF"), QStringLiteral("ON ")}, choices.display_on,
        [&choices](tqz::Session& s) { tqz::send_display_on_off(s, choices.display_on); }, Kept::not_in_file);

    auto* row = new QHBoxLayout;
    row->addWidget(page.box);
    row->addWidget(on_off.box);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(make_slave_address_group(true));
    layout->addWidget(make_close_button(this), 0, Qt::AlignRight);

    reset_corner_clicks();
    apply_client_title(QStringLiteral("表示ページの設定 "));
}
