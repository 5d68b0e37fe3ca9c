/*
 * Keeps a picture twice: as the buffer that picture() returns, and as an RGB888 image that
 * paintEvent draws unscaled at the origin. set_picture fills both and asks for a repaint, while
 * the mouse handlers only turn events into signals in the view's own coordinates.
 */
#include "gui/glyphs/pixel_view.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

PixelView::PixelView(int width, int height, QWidget* parent)
    : QWidget(parent), picture_(width, height), image_(width, height, QImage::Format_RGB888)
{
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    // A QImage built from a size alone starts with undefined pixels, and the opaque attribute
    // stops Qt from clearing the background, so the image is filled before the first paint.
    set_picture(picture_);
}

void PixelView::set_picture(const tqz::PixelBuffer& picture)
{
    picture_ = picture;
    const int rows = std::min(picture_.height, image_.height());
    const int columns = std::min(picture_.width, image_.width());
    for (int y = 0; y < rows; ++y) {
        uchar* line = image_.scanLine(y);
        for (int x = 0; x < columns; ++x) {
            const tqz::Rgb colour = picture_.at(x, y);
            line[3 * x] = colour.red;
            line[3 * x + 1] = colour.green;
            line[3 * x + 2] = colour.blue;
        }
    }
    update();
}

void PixelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void PixelView::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button(), event->position().toPoint());
}

void PixelView::mouseMoveEvent(QMouseEvent* event)
{
    emit moved(event->position().toPoint());
}

void PixelView::mouseReleaseEvent(QMouseEvent* event)
{
    emit released(event->button());
}

void PixelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit double_clicked(event->button());
    // Qt sends a double-click in place of the second press, so pressed follows here, after
    // double_clicked.
    emit pressed(event->button(), event->position().toPoint());
}
