#include "dialogs/pages/title_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/pages/listing_area.h"
#include "dialogs/pages/page_entries.h"
#include "link/command_link.h"
#include "link/commands.h"
#include "model/page_listings.h"
#include "text/title_byte_limit.h"
#include "text/title_text.h"
#include "ui/input_method.h"

namespace {

// Text that cannot all be stored: the characters that have a form, in order. Only a title
// loaded with bytes that are no text (from a settings file) can leave such characters in the
// box; the box lets no new one in.
std::string storable_title(const QString& text)
{
    if (const std::optional<std::string> bytes = title_from_text(text))
        return *bytes;
    std::string bytes;
    for (const char32_t c : text.toUcs4()) {
        if (const std::optional<std::string> one = title_from_text(QString::fromUcs4(&c, 1)))
            bytes += *one;
    }
    return bytes;
}

}  // namespace

TitleDialog::TitleDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("タイトルの設定"), Replies::dispatched, parent)
{
    tqz::PageChoices& choices = context.page_choices;
    if (choices.selected_page < 0 || choices.selected_page >= tqz::kTitleLines)
        choices.selected_page = 0;

    listing_ = new ListingArea(
        QStringLiteral("title_listing"), QStringLiteral("タイトル一覧"), QSize(506, 183),
        [this] {
            std::vector<ListingRow> rows;
            const int first = tqz::listing_first(this->context().page_choices.selected_page,
                                                 tqz::kTitleListingRows);
            for (int r = 0; r < tqz::kTitleListingRows && first + r < tqz::kTitleLines; ++r)
                rows.push_back(
                    {QPoint(20, 10 + 20 * r), title_to_text(tqz::title_listing_row(image(), first + r))});
            return rows;
        },
        link().redraw_pending, this);

    lines_ = make_combo(
        QStringLiteral("page"), title_line_entries(image()), choices.selected_page,
        [this](int line) { choose_line(line); }, this);

    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("title"));
    limit_title_edit(title_);
    load_title_edit(title_,
                    title_to_text(image().page_title[static_cast<std::size_t>(choices.selected_page)]));
    connect(title_, &QLineEdit::textEdited, this, &TitleDialog::store_edit);

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    connect(set, &QPushButton::clicked, this, &TitleDialog::send_selected);
    auto* set_all = make_button(QStringLiteral("set_all"), QStringLiteral("全設定"), this);
    connect(set_all, &QPushButton::clicked, this, &TitleDialog::send_all);

    auto* grid = new QGridLayout;
    grid->addWidget(make_group(QStringLiteral("ページ"), lines_, nullptr), 0, 0);
    grid->addWidget(make_slave_address_group(true), 0, 1);
    grid->addWidget(make_group(QStringLiteral("タイトル"), title_, nullptr), 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(set_all);
    buttons->addStretch(1);
    buttons->addWidget(make_close_button(this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listing_, 0, Qt::AlignHCenter);
    layout->addLayout(grid);
    layout->addWidget(make_progress_group(this));
    layout->addLayout(buttons);

    // Loading the line's title counts as a change of the settings, as a typed one does.
    context.mark_unsaved();
    reset_corner_clicks();
    apply_client_title(QStringLiteral("タイトルの設定 "));
    saved_input_method_open_ = input_method_open(this);
    set_input_method_open(this, true);
    listing_->redraw();
}

void TitleDialog::choose_line(int line)
{
    context().page_choices.selected_page = line;
    load_title_edit(title_, title_to_text(image().page_title[static_cast<std::size_t>(line)]));
    context().mark_unsaved();
    listing_->redraw();
}

void TitleDialog::store_edit(const QString& text)
{
    const int line = context().page_choices.selected_page;
    image().page_title[static_cast<std::size_t>(line)] = storable_title(text);
    context().mark_unsaved();
    listing_->redraw();
}

void TitleDialog::send_selected()
{
    if (link().bulk_busy != 0)
        return;
    const int line = context().page_choices.selected_page;
    send_with([line](tqz::Session& s) {
        if (!tqz::send_title(s, line))
            tqz::show_warning(s.prompter, tqz::kJisWarning);
    });
}

void TitleDialog::send_all()
{
    start_bulk(tqz::all_titles_plan(), run_period_ms_, true, true);
}

void TitleDialog::done(int result)
{
    if (bulk_running())
        return;
    set_input_method_open(this, saved_input_method_open_);
    SettingsDialog::done(result);
}
