/*
 * Edits one glyph of one size: mouse strokes and commands change the working glyph in the settings
 * image, and redraw() paints the grid from it. An undoable change takes a snapshot first, makes
 * the change, then lets record_step() compare the two states and push a step. Device commands go
 * out through send_with(); the answers arrive later in reply_dispatched(), which drops the history
 * because its snapshots predate the glyph just read. The chosen number, the sample character and
 * the modified flag live outside the dialog, in the image and the shared glyph state.
 */
#include "gui/glyphs/glyph_editor_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include "core/glyphs/glyph_convert.h"
#include "core/glyphs/glyph_picture.h"
#include "core/glyphs/glyph_transfer.h"
#include "gui/glyphs/glyph_workspace.h"
#include "gui/glyphs/pixel_view.h"
#include "core/model/field_encoding.h"
#include "gui/text/cp932_codec.h"
#include "gui/text/title_byte_limit.h"
#include "gui/ui/user_interface.h"

namespace {

struct EditorTexts {
    const char* caption;  // the window's caption
    const char* title;    // the title text put before a TCP/IP client's address
};

EditorTexts editor_texts(tqz::GlyphSize size)
{
    switch (size) {
    case tqz::GlyphSize::large:
        return {"外字登録設定（大文字）", "外字登録（大文字）の設定 "};
    case tqz::GlyphSize::medium:
        return {"外字登録（中文字）の設定", "外字登録（中文字）の設定 "};
    case tqz::GlyphSize::small:
        break;
    }
    return {"外字登録（小文字）の設定", "外字登録（小文字）の設定 "};
}

// "01".."70" for the large size, "001".."160" and "001".."256" for the others.
QStringList number_entries(tqz::GlyphSize size)
{
    QStringList entries;
    // Indexes count from 0 and the shown numbers from 1, so the combo's position is the glyph
    // index itself: entry 0 reads "01" or "001".
    for (int index = 0; index < tqz::glyph_geometry(size).registrations; ++index) {
        const std::string text = size == tqz::GlyphSize::large ? tqz::two_digits(index + 1)
                                                               : tqz::three_digits(index + 1);
        entries << QString::fromStdString(text);
    }
    return entries;
}

}  // namespace

GlyphEditorDialog::GlyphEditorDialog(const DialogContext& context, tqz::GlyphSize size, QWidget* parent)
    : SettingsDialog(context, QString::fromUtf8(editor_texts(size).caption), Replies::dispatched, parent),
      size_(size)
{
    tqz::ConfigImage& glyphs = image();
    // The index is shared by the sizes, which have different numbers of registrations. Index 100,
    // valid where there are 160, does not exist among the large size's 70 and falls back to 0.
    if (!tqz::glyph_index_exists(size_, glyphs.glyph_index))
        glyphs.glyph_index = 0;
    tqz::load_work_glyph(glyphs, size_, glyphs.glyph_index);

    // The grid: one view exactly the size of its picture, so that the mouse hits the cell it
    // is over.
    grid_ = new PixelView(tqz::kEditorPictureWidth, tqz::kEditorPictureHeight, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setAccessibleName(QStringLiteral("外字"));
    connect(grid_, &PixelView::pressed, this, &GlyphEditorDialog::press);
    connect(grid_, &PixelView::moved, this, &GlyphEditorDialog::move);
    connect(grid_, &PixelView::released, this, &GlyphEditorDialog::release);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(1, 1, 1, 1);
    frame_layout->addWidget(grid_);

    auto* clear = make_button(QStringLiteral("clear"), QStringLiteral("バッファクリア"), this);
    connect(clear, &QPushButton::clicked, this, &GlyphEditorDialog::clear_buffer);
    auto* other_sizes = make_button(QStringLiteral("other_sizes"), QStringLiteral("他のサイズ作成"), this);
    connect(other_sizes, &QPushButton::clicked, this, &GlyphEditorDialog::create_other_sizes);

    // Choosing a number just moves glyph_index. The working glyph is not loaded again, so the grid
    // keeps its picture and the next edit is stored under the new number.
    auto* number = make_combo(
        QStringLiteral("number"), number_entries(size_), glyphs.glyph_index,
        [this](int index) { image().glyph_index = index; }, this);
    auto* read_number = make_button(QStringLiteral("read_number"), QStringLiteral("リード"), this);
    connect(read_number, &QPushButton::clicked, this,
            [this] { send_with([size = size_](tqz::Session& s) { tqz::read_glyph_by_number(s, size); }); });
    auto* register_glyph = make_button(QStringLiteral("register"), QStringLiteral("登録"), this);
    connect(register_glyph, &QPushButton::clicked, this,
            [this] { send_with([size = size_](tqz::Session& s) { tqz::register_work_glyph(s, size); }); });
    auto* number_box = new QGroupBox(QStringLiteral("登録番号"), this);
    number->setAccessibleName(number_box->title());
    auto* number_layout = new QHBoxLayout(number_box);
    number_layout->addWidget(number, 1);
    number_layout->addWidget(read_number);
    number_layout->addWidget(register_glyph);

    auto* slave = make_slave_address_group(true);

    sample_ = new QLineEdit(this);
    sample_->setObjectName(QStringLiteral("sample"));
    // The limit counts CP932 bytes, not characters: one double-byte character fills the box, as do
    // two single-byte ones.
    sample_->setValidator(new Cp932ByteLimitValidator(2, sample_));
    sample_->setText(from_cp932(context.glyphs.state.sample_char));
    // Connected after the first setText(), so that filling the box does not run sample_changed()
    // and write the state back.
    connect(sample_, &QLineEdit::textChanged, this, &GlyphEditorDialog::sample_changed);
    auto* read_sample = make_button(QStringLiteral("read_sample"), QStringLiteral("リード"), this);
    // The sample character is read when the command runs, not captured at the click.
    connect(read_sample, &QPushButton::clicked, this, [this] {
        send_with([this, size = size_](tqz::Session& s) {
            tqz::read_sample_glyph(s, size, this->context().glyphs.state.sample_char);
        });
    });
    auto* sample_box = make_group(QStringLiteral("サンプル"), sample_, read_sample);

    auto* side = new QVBoxLayout;
    side->addWidget(clear);
    side->addWidget(other_sizes);
    side->addWidget(number_box);
    side->addWidget(slave);
    side->addWidget(sample_box);
    side->addStretch(1);
    side->addWidget(make_close_button(this), 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame, 0, Qt::AlignTop);
    layout->addLayout(side);

    history_ = new QUndoStack(this);
    QAction* undo = history_->createUndoAction(this, QStringLiteral("元に戻す"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = history_->createRedoAction(this, QStringLiteral("やり直し"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // No menu or toolbar holds these actions. Adding them to the dialog makes their shortcuts
    // work, and the window context lets them fire while a child widget has the focus.
    for (QAction* action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    reset_corner_clicks();
    apply_client_title(QString::fromUtf8(editor_texts(size_).title));
    redraw();
}

// The caller takes `before` ahead of its change and calls this after it. Equal snapshots push
// nothing, so a click on an already lit cell leaves no empty undo step. The stack owns the step
// and is the dialog's child, which keeps the captured `this` valid for the redraw.
void GlyphEditorDialog::record_step(const QString& text, GlyphEditSnapshot before)
{
    GlyphEditSnapshot after = GlyphEditSnapshot::take(image());
    if (after.same_glyphs(before))
        return;
    history_->push(new GlyphEditStep(text, std::move(before), std::move(after), image(),
                                     context().glyphs.state, [this] { redraw(); }));
}

void GlyphEditorDialog::press(Qt::MouseButton button, QPoint position)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    context().glyphs.state.glyph_modified = 1;  // also for a press outside the grid's cells
    // Taken at the first button down. A second button pressed while the first is held joins the
    // same stroke and must not replace the starting state.
    if (!painting_ && !erasing_)
        stroke_start_ = GlyphEditSnapshot::take(image());
    if (button == Qt::LeftButton)
        painting_ = true;
    else
        erasing_ = true;
    edit(position, button == Qt::LeftButton);
}

// With both buttons held, the cell under the mouse is lit and then cleared, so erasing wins.
void GlyphEditorDialog::move(QPoint position)
{
    if (painting_)
        edit(position, true);
    if (erasing_)
        edit(position, false);
}

void GlyphEditorDialog::release(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        painting_ = false;
    else if (button == Qt::RightButton)
        erasing_ = false;
    // The stroke ends when both buttons are up: left down, right down, left up, right up makes one
    // step. The check on stroke_start_ covers a release without a press seen here.
    if (!painting_ && !erasing_ && stroke_start_) {
        record_step(QStringLiteral("描画"), std::move(*stroke_start_));
        // Moving out of the optional leaves it engaged, so it has to be reset, or a later stray
        // release would record a step from a moved-out snapshot.
        stroke_start_.reset();
    }
}

void GlyphEditorDialog::edit(QPoint position, bool lit)
{
    // The grid's own coordinates start at the dialog's (12, 12), where the pixel rules count
    // from.
    if (tqz::edit_pixel(image(), size_, position.x() + tqz::kEditorGridLeft,
                        position.y() + tqz::kEditorGridTop, lit))
        redraw();
}

void GlyphEditorDialog::redraw()
{
    grid_->set_picture(tqz::draw_editor_glyph(image(), size_));
}

void GlyphEditorDialog::clear_buffer()
{
    // Must come before the call, which changes the glyphs at once. If the clear is not carried
    // out, the snapshot is simply dropped.
    GlyphEditSnapshot before = GlyphEditSnapshot::take(image());
    if (tqz::clear_glyph_buffer(image(), size_, context().glyphs.state, link(), context().ui)) {
        redraw();
        record_step(QStringLiteral("バッファクリア"), std::move(before));
    }
}

void GlyphEditorDialog::create_other_sizes()
{
    GlyphEditSnapshot before = GlyphEditSnapshot::take(image());
    // The call's outcome is not looked at: record_step() finds out by comparison whether a slot
    // changed.
    tqz::create_other_sizes(image(), size_, context().ui);
    record_step(QStringLiteral("他のサイズ作成"), std::move(before));
}

void GlyphEditorDialog::sample_changed(const QString& text)
{
    const std::string bytes = to_cp932(text);
    // Stores exactly two bytes or nothing. "A" is one byte and gives an empty sample, "AB" and a
    // single kanji give two bytes; anything longer is cut after the second.
    context().glyphs.state.sample_char = bytes.size() > 1 ? bytes.substr(0, 2) : std::string();
}

void GlyphEditorDialog::reply_dispatched(const tqz::DispatchResult& result)
{
    // Replies of other kinds, and glyphs of another size, leave both the grid and the undo history
    // alone.
    if (result.kind == tqz::ReplyKind::glyph && result.glyph_size == size_) {
        // The device's glyph replaced the picture: the steps before it no longer apply.
        history_->clear();
        redraw();
    }
}

void GlyphEditorDialog::done(int result)
{
    tqz::end_glyph_transfers(link());
    SettingsDialog::done(result);
}
