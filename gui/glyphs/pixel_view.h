// A fixed-size picture of a tqz::PixelBuffer (the glyph editor's grid, a list cell) and the
// mouse on it, in the picture's own coordinates. The widget is exactly as big as its picture,
// so what is drawn and what the mouse hits are the same pixels whatever the dialog's font.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "core/glyphs/glyph_picture.h"

class PixelView : public QWidget {
    Q_OBJECT
public:
    PixelView(int width, int height, QWidget* parent = nullptr);

    // Shows `picture` (drawn at the next paint; a picture of another size is clipped).
    void set_picture(const tqz::PixelBuffer& picture);
    // What the view shows now.
    const tqz::PixelBuffer& picture() const { return picture_; }

    QSize sizeHint() const override { return size(); }

signals:
    // A button went down (a double-click's second press too). Moves come only while a button
    // is held, also outside the view (negative or beyond its size).
    void pressed(Qt::MouseButton button, QPoint position);
    void moved(QPoint position);
    void released(Qt::MouseButton button);
    void double_clicked(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    tqz::PixelBuffer picture_;
    QImage image_;
};
