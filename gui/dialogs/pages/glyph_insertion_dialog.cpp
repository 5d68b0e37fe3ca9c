/*
 * Lets the operator pick a title line, a glyph size, a registration and a position, then sends
 * them as one insertion command. Line and size are kept in the shared page choices, registration
 * and position in the image, all as indexes from zero. The size only bounds the two number lists:
 * change_size() cuts the stored indexes to the new bounds and refills the combos, and
 * send_insertion() checks them once more before it builds the command.
 */
#include "gui/dialogs/pages/glyph_insertion_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/pages/page_entries.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/link/prompter.h"
#include "gui/ui/user_interface.h"

namespace {

struct SizeLimits {
    int registrations;
    int positions;
};

// Indexed by size, so the order must match the entries of the size combo. Index it through
// valid_size(), which keeps the subscript within the three rows.
constexpr SizeLimits kLimits[] = {{256, 28}, {160, 21}, {70, 14}};  // small, medium, large

// A size outside 0..2 counts as small: 5 and -1 both give 0, hence 256 registrations and 28
// positions.
int valid_size(int size)
{
    return size >= 0 && size < 3 ? size : 0;
}

}  // namespace

int GlyphInsertionDialog::registrations(int size)
{
    return kLimits[valid_size(size)].registrations;
}

int GlyphInsertionDialog::positions(int size)
{
    return kLimits[valid_size(size)].positions;
}

GlyphInsertionDialog::GlyphInsertionDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("外字挿入"), Replies::dispatched, parent)
{
    tqz::PageChoices& choices = context.page_choices;
    // The corrected size and line are written back to the shared choices, because send_insertion()
    // reads them from there and not from the combos.
    choices.insert_glyph_size = valid_size(choices.insert_glyph_size);
    if (choices.selected_page < 0 || choices.selected_page >= tqz::kTitleLines)
        choices.selected_page = 0;
    const int size = choices.insert_glyph_size;

    auto* lines = make_combo(
        QStringLiteral("page"), title_line_entries(image()), choices.selected_page,
        [this](int line) { this->context().page_choices.selected_page = line; }, this);
    // change_size() refills numbers_ and positions_, which are null until the next two statements
    // have run, so the size must not change before then.
    auto* sizes = make_combo(
        QStringLiteral("size"), {QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大")}, size,
        [this](int index) { change_size(index); }, this);
    // The list begins at 001 while the stored index begins at 0: registration 001 is glyph_index
    // 0, and with the large size 070 is index 69. Positions are stored the same way.
    numbers_ = make_combo(
        QStringLiteral("registration"), number_entries(1, registrations(size), 3), image().glyph_index,
        [this](int index) { image().glyph_index = index; }, this);
    positions_ = make_combo(
        QStringLiteral("position"), number_entries(1, positions(size), 2), image().insert_position,
        [this](int index) { image().insert_position = index; }, this);
    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    connect(set, &QPushButton::clicked, this, &GlyphInsertionDialog::send_insertion);

    auto* note = new QLabel(
        QStringLiteral(
            "挿入した外字は本機のタイトルにだけ入ります。全項目の設定の前にタイトルを読み込んでください。"),
        this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->addWidget(make_group(QStringLiteral("ページ"), lines, nullptr), 0, 0);
    grid->addWidget(make_group(QStringLiteral("フォント サイズ"), sizes, nullptr), 0, 1);
    grid->addWidget(make_slave_address_group(true), 0, 2);
    grid->addWidget(make_group(QStringLiteral("外字登録番号"), numbers_, nullptr), 1, 0);
    grid->addWidget(make_group(QStringLiteral("挿入位置"), positions_, nullptr), 1, 1);
    grid->addWidget(set, 1, 2, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(make_close_button(this), 0, Qt::AlignRight);

    reset_corner_clicks();
    apply_client_title(QStringLiteral("外字挿入の設定 "));
}

void GlyphInsertionDialog::change_size(int size)
{
    tqz::PageChoices& choices = context().page_choices;
    if (size == choices.insert_glyph_size)
        return;
    choices.insert_glyph_size = size;
    // A smaller size's lists end earlier: a choice beyond them goes back to the first entry,
    // 001 and 01, so that the combos always show what Set sends.
    tqz::ConfigImage& settings = image();
    // From small to large, a glyph_index of 100 (registration 101) is not below 70 and becomes 0,
    // and a position index of 20 is not below 14 and becomes 0. From large to small both are kept.
    // This must come before the refills, which select the stored indexes.
    if (settings.glyph_index >= registrations(size))
        settings.glyph_index = 0;
    if (settings.insert_position >= positions(size))
        settings.insert_position = 0;
    refill(numbers_, number_entries(1, registrations(size), 3), settings.glyph_index);
    refill(positions_, number_entries(1, positions(size), 2), settings.insert_position);
}

// Works from the stored values alone. Both range checks come before the command is built, so an
// index outside the current size's lists ends in a warning and nothing is sent.
void GlyphInsertionDialog::send_insertion()
{
    const tqz::ConfigImage& settings = image();
    const int size = context().page_choices.insert_glyph_size;
    const int line = context().page_choices.selected_page;
    // A registration number left by the glyph lists beyond this size's list: the operator is
    // told what to choose.
    if (settings.glyph_index < 0 || settings.glyph_index >= registrations(size)) {
        tqz::show_warning(context().ui, "外字登録番号を選択してください。");
        return;
    }
    if (settings.insert_position < 0 || settings.insert_position >= positions(size)) {
        tqz::show_warning(context().ui, "挿入位置を選択してください。");
        return;
    }
    send(tqz::glyph_insertion_command(settings.glyph_index, line, settings.insert_position));
}
