// The registration editor of one glyph size ("外字登録（中文字）の設定", ...): the glyph's
// pixel grid, painted with the left button and erased with the right one while held; buffer
// clear, the other sizes derived from it, registering it and reading a registration or a
// sample character's bitmap from the device. It works on glyph_work: loaded from the store on
// opening, every edit stored at once in registration glyph_index. Opened by the size's list.
// Strokes, buffer clear and the other sizes' derivation are undone with Ctrl+Z and redone
// with Ctrl+Shift+Z (or Ctrl+Y); a glyph read from the device starts the history again.
#pragma once

#include <optional>

#include <QPoint>

#include "gui/dialogs/settings_dialog.h"
#include "gui/glyphs/glyph_edit_history.h"
#include "core/glyphs/glyph_model.h"

class PixelView;
class QLineEdit;
class QUndoStack;

class GlyphEditorDialog : public SettingsDialog {
    Q_OBJECT
public:
    GlyphEditorDialog(const DialogContext& context, tqz::GlyphSize size, QWidget* parent = nullptr);

    // A glyph stored in this size (a read by number or a sample read): the grid shows it.
    void reply_dispatched(const tqz::DispatchResult& result) override;
    // Close (and Esc): the outstanding read is forgotten, so a late reply lands nowhere.
    void done(int result) override;

    PixelView* grid() const { return grid_; }
    QUndoStack* history() const { return history_; }

private:
    void press(Qt::MouseButton button, QPoint position);
    void move(QPoint position);
    void release(Qt::MouseButton button);
    void edit(QPoint position, bool lit);
    void redraw();
    void clear_buffer();
    void create_other_sizes();
    void sample_changed(const QString& text);
    // Pushes the step from `before` to the glyphs as they are now, when they differ.
    void record_step(const QString& text, GlyphEditSnapshot before);

    tqz::GlyphSize size_;
    PixelView* grid_ = nullptr;
    QLineEdit* sample_ = nullptr;
    QUndoStack* history_ = nullptr;
    // The glyphs when the stroke that is under way began.
    std::optional<GlyphEditSnapshot> stroke_start_;
    bool painting_ = false;
    bool erasing_ = false;
};
