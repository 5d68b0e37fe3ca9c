/*
 * Plays mouse input into the glyph views by sending events straight to the widgets, and acts
 * inside modal dialogs from a timer, since exec() keeps the test's own code from running.
 */
#include "glyph_gui.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "core/glyphs/glyph_picture.h"
#include "gui/glyphs/pixel_view.h"

namespace glyph_gui {

QPoint pixel_centre(tqz::GlyphSize size, int row, int column)
{
    const tqz::EditorGeometry& e = tqz::editor_geometry(size);
    // Half a cell is added in integer arithmetic: with cells 10 wide, column 3 gives x = 3 * 10 +
    // 5 = 35.
    return {column * e.cell_width + e.cell_width / 2, row * e.cell_height + e.cell_height / 2};
}

void move_with(QWidget* widget, QPoint position, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(position), widget->mapToGlobal(QPointF(position)),
                     Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void stroke(PixelView* view, Qt::MouseButton button, QPoint from, std::initializer_list<QPoint> through)
{
    QTest::mousePress(view, button, {}, from);
    // With no points in through, the release falls on the press position, which makes the stroke a
    // plain click.
    QPoint last = from;
    for (const QPoint& point : through) {
        move_with(view, point, button);
        last = point;
    }
    QTest::mouseRelease(view, button, {}, last);
}

ModalWatch::ModalWatch(QWidget* owner, std::function<void(QDialog*)> act) : timer_(new QTimer)
{
    const QPointer<QWidget> watched(owner);
    timer_->setInterval(5);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this, watched, act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The owner may itself be the active modal dialog, so it is passed over until another one
        // shows. A destroyed owner makes the QPointer null, and nothing happens.
        if (!watched || !dialog || dialog == watched || !dialog->isVisible())
            return;
        // Stopped before act runs, because act may handle events itself and a further tick would
        // then call it a second time.
        timer_->stop();
        fired_ = true;
        act(dialog);
        // The result 2 differs from both QDialog::Rejected (0) and QDialog::Accepted (1).
        if (dialog->isVisible())
            dialog->done(2);
    });
    timer_->start();
}

ModalWatch::~ModalWatch()
{
    delete timer_;
}

}  // namespace glyph_gui
