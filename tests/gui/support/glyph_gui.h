// Helpers of the glyph dialogs' tests: mouse strokes on a pixel view, the screen position of
// a glyph pixel in the editor's grid, and acting inside a modal dialog while its exec() runs.
#pragma once

#include <functional>

#include <QPoint>

#include "core/glyphs/glyph_model.h"

class QDialog;
class QTimer;
class QWidget;
class PixelView;

namespace glyph_gui {

// The centre of pixel (row, column) of the editor's grid, in the grid view's coordinates.
QPoint pixel_centre(tqz::GlyphSize size, int row, int column);

// A move with `held` buttons down (QTest's moves carry no buttons).
void move_with(QWidget* widget, QPoint position, Qt::MouseButtons held);
// Press at `from`, moves through `through`, release at the last point.
void stroke(PixelView* view, Qt::MouseButton button, QPoint from, std::initializer_list<QPoint> through);

// Watches for a modal dialog opened over `owner` (an editor opened by a double-click, whose
// exec() holds the test): runs `act` on it once it shows, then closes it if `act` has not.
// Create it before the action that opens the dialog; it stops watching when it goes.
class ModalWatch {
public:
    ModalWatch(QWidget* owner, std::function<void(QDialog*)> act);
    ~ModalWatch();
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    bool fired() const { return fired_; }

private:
    QTimer* timer_;
    bool fired_ = false;
};

}  // namespace glyph_gui
