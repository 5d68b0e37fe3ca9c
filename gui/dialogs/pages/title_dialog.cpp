/*
 * Edits the titles held in the configuration image and sends them to the device, with no separate
 * apply step: an accepted edit is in the image as soon as it is typed. The selected line lives in
 * the shared page choices, and the box, the listing and the single send all take it from there.
 * Typed text passes store_edit, which turns to settle_refused for characters the device refuses
 * and to storable_title for the bytes to keep. A CSV import, a single send and closing do nothing
 * while a bulk run is under way.
 */
#include "gui/dialogs/pages/title_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/dialogs/fast_choice.h"
#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/listing_frame.h"
#include "gui/dialogs/pages/page_entries.h"
#include "gui/dialogs/settings_text_commands.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/model/page_listings.h"
#include "core/link/prompter.h"
#include "gui/text/title_byte_limit.h"
#include "gui/text/title_check.h"
#include "gui/text/title_text.h"
#include "gui/ui/input_method.h"
#include "gui/ui/user_interface.h"

namespace {

// Text that cannot all be stored: the characters that have a form, in order. Only a title
// loaded with bytes that are no text (from a settings file) can leave such characters in the
// box; the box lets no new one in.
std::string storable_title(const QString& text)
{
    // The whole text is tried first; the loop below runs only when the text as a whole has no
    // stored form.
    if (const std::optional<std::string> bytes = title_from_text(text))
        return *bytes;
    std::string bytes;
    // UCS-4 keeps a character outside the basic plane in one piece; walking the QString itself
    // would hand over half a surrogate pair at a time.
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
    // The choice is shared with code outside this dialog and indexes page_title below, so a value
    // outside 0 to kTitleLines - 1 is reset to 0 first.
    tqz::PageChoices& choices = context.page_choices;
    if (choices.selected_page < 0 || choices.selected_page >= tqz::kTitleLines)
        choices.selected_page = 0;

    listing_ = new ListingArea(
        QStringLiteral("title_listing"), QStringLiteral("タイトル一覧"), QSize(506, 183),
        [this] {
            std::vector<ListingRow> rows;
            // `this->` is needed: plain `context` would name the constructor's parameter, which
            // the lambda does not capture and which may be gone when the listing is drawn later.
            const int first = tqz::listing_first(this->context().page_choices.selected_page,
                                                 tqz::kTitleListingRows);
            // Rows are 20 pixels apart from y = 10, so r = 3 is drawn at y = 70. The second bound
            // ends the block at the last title line.
            for (int r = 0; r < tqz::kTitleListingRows && first + r < tqz::kTitleLines; ++r)
                rows.push_back(
                    {QPoint(20, 10 + 20 * r), title_to_text(tqz::title_listing_row(image(), first + r))});
            return rows;
        },
        link().redraw_pending, this);

    // make_combo selects the line before it connects the handler, so choose_line cannot run here
    // while title_ is still null.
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
    fast_ = make_fast_check_box(this, context.preferences);

    auto* grid = new QGridLayout;
    grid->addWidget(make_group(QStringLiteral("ページ"), lines_, nullptr), 0, 0);
    grid->addWidget(make_slave_address_group(true), 0, 1);
    grid->addWidget(make_group(QStringLiteral("タイトル"), title_, nullptr), 1, 0, 1, 2);
    auto* from_csv = make_button(QStringLiteral("csv_import"), QStringLiteral("CSVから読み込む"), this);
    connect(from_csv, &QPushButton::clicked, this, &TitleDialog::import_csv);
    auto* to_csv = make_button(QStringLiteral("csv_export"), QStringLiteral("CSVに書き出す"), this);
    connect(to_csv, &QPushButton::clicked, this, &TitleDialog::export_csv);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(set_all);
    buttons->addWidget(fast_);
    buttons->addStretch(1);
    buttons->addWidget(from_csv);
    buttons->addWidget(to_csv);
    buttons->addWidget(make_close_button(this));

    lay_out_listing_frame(this, listing_, {grid, make_progress_group(this), buttons});

    reset_corner_clicks();
    apply_client_title(QStringLiteral("タイトルの設定 "));
    // Kept so that done() can put the input method back as it was before the next line turns it
    // on.
    saved_input_method_open_ = input_method_open(this);
    set_input_method_open(this, true);
    listing_->redraw();
}

// The line being left needs no storing, since store_edit has already written each accepted edit.
// The choice is set before the redraw because the listing picks its rows from it.
void TitleDialog::choose_line(int line)
{
    context().page_choices.selected_page = line;
    load_title_edit(title_, title_to_text(image().page_title[static_cast<std::size_t>(line)]));
    listing_->redraw();
}

void TitleDialog::import_csv()
{
    // The all-titles run sends from the titles: they stay as they are until it ends.
    if (link().bulk_busy != 0)
        return;
    if (!settings_text::import_csv(image(), context().ui))
        return;
    context().mark_unsaved();
    // The import may have replaced the selected title; with the old text left in the box, the next
    // edit would store it over the imported one.
    load_title_edit(
        title_,
        title_to_text(image().page_title[static_cast<std::size_t>(context().page_choices.selected_page)]));
    listing_->redraw();
}

void TitleDialog::export_csv()
{
    settings_text::export_csv(image(), context().ui);
}

void TitleDialog::store_edit(const QString& typed)
{
    const int line = context().page_choices.selected_page;
    std::string& title = image().page_title[static_cast<std::size_t>(line)];
    QString text = typed;
    // The comparison is with the stored title, so that characters already in it do not count as
    // brought in by this edit.
    if (newly_refused_character(text, title_to_text(title))) {
        const QString before = title_to_text(title);
        const int cursor = title_->cursorPosition();
        const std::optional<QString> kept = settle_refused(text, before);
        if (!kept) {
            load_title_edit(title_, before);
            // Takes the cursor back by the number of characters the edit added: with 5 stored and
            // one typed after the second, typed has 6 and the cursor is at 3, so it returns to 3 -
            // 1 = 2.
            title_->setCursorPosition(std::max(0, cursor - static_cast<int>(typed.size() - before.size())));
            return;
        }
        text = *kept;
        load_title_edit(title_, text);
        title_->setCursorPosition(std::min(static_cast<int>(text.size()), cursor));
    }
    const std::string bytes = storable_title(text);
    // An edit that leaves the same bytes must not mark the data as unsaved.
    if (bytes == title)
        return;
    title = bytes;
    context().mark_unsaved();
    listing_->redraw();
}

// Call it only when newly_refused_character finds something in the same two texts: the result is
// dereferenced unchecked. On nullopt the operator has already been told or has declined, so the
// caller only restores the old text.
std::optional<QString> TitleDialog::settle_refused(const QString& text, const QString& before)
{
    const char32_t refused = *newly_refused_character(text, before);
    const QString shown = QString::fromUcs4(&refused, 1);
    if (!has_full_width_form(refused)) {
        tqz::show_warning(
            context().ui,
            QStringLiteral("「%1」は JIS 第1水準・第2水準にない文字のため、本機に送信できません。")
                .arg(shown)
                .toStdString());
        return std::nullopt;
    }
    // Only a yes is remembered; after a no, the next half-width character asks again.
    if (!convert_half_width_) {
        const QString question = QStringLiteral("「%1」は半角文字のため、本機に送信できません。\n"
                                                "半角の英数字・記号・カタカナを全角文字に変換しますか？")
                                     .arg(refused == U' ' ? QStringLiteral("半角スペース") : shown);
        if (!context().ui.ask(tqz::kAppCaption, question.toStdString()))
            return std::nullopt;
        convert_half_width_ = true;
    }
    // The whole text is converted, not just the character that was named, and is then checked
    // again because another character in it, from a paste for example, may still be refused.
    const QString wide = to_full_width(text);
    if (const std::optional<char32_t> still = newly_refused_character(wide, before)) {
        tqz::show_warning(
            context().ui,
            QStringLiteral("「%1」は JIS 第1水準・第2水準にない文字のため、本機に送信できません。")
                .arg(QString::fromUcs4(&*still, 1))
                .toStdString());
        return std::nullopt;
    }
    // Full-width forms take more bytes: 26 kanji (52 bytes) with "abc" pasted after them become
    // 58, over the 56 allowed. A stored title that is already longer sets its own length as the
    // limit, so it can be edited as long as it does not grow.
    if (title_text_bytes(wide) > std::max(tqz::kTitleWireBytes, title_text_bytes(before))) {
        tqz::show_warning(context().ui, "全角文字に変換すると 56 バイト (全角 28 文字) を超えます。");
        return std::nullopt;
    }
    return wide;
}

void TitleDialog::send_selected()
{
    if (link().bulk_busy != 0)
        return;
    const int line = context().page_choices.selected_page;
    // The line is captured by value: send_with may run this later, when another line could be
    // selected.
    send_with([line](tqz::Session& s) {
        if (!tqz::send_title(s, line))
            tqz::show_warning(s.prompter, tqz::kJisWarning);
    });
}

void TitleDialog::send_all()
{
    // "高速": the next title goes once the reply to the one before has been handled.
    tqz::BulkRunPlan plan = tqz::all_titles_plan();
    // The check box is read as the run starts, for both the pacing and the tick period.
    plan.paced_by_replies = tqz::paces_by_replies(link(), fast_->isChecked());
    start_bulk(std::move(plan), tqz::bulk_period_ms(link(), run_period_ms_, fast_->isChecked()), true, true);
}

// Close, Esc and the window's close button all end up here, so this one test keeps the dialog open
// during a run. The input method is restored only once closing is certain.
void TitleDialog::done(int result)
{
    if (bulk_running())
        return;
    set_input_method_open(this, saved_input_method_open_);
    SettingsDialog::done(result);
}
