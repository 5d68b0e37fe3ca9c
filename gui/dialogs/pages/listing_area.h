// The white listing area of the title, title position, auto switching and schedule dialogs:
// rows of text at fixed places, drawn from the image whenever the area is painted. Assistive
// technology sees a list with one item per entry, its headings as the list's description
// (ListingAccessible).
//
// The dialogs ask for a redraw after each change (redraw()); Qt gathers the requests and
// paints once on the next pass of the event loop, so a redraw never runs inside a step of a
// bulk run and never delays its timer. Qt keeps the area's picture, so uncovering the dialog
// shows the rows at once (no blank area to fill in again later). redraw_pending of the link
// state is set by a request and cleared by the paint.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

struct ListingRow {
    QPoint at;  // top left of the row's text in the area, in the listing's units (pixels)
    QString text;
    bool heading = false;  // a column heading, not an entry
};

class ListingArea : public QWidget {
    Q_OBJECT
public:
    using Rows = std::function<std::vector<ListingRow>()>;

    // An area of `size` (listing units) whose rows come from `rows` at each paint.
    ListingArea(const QString& name, const QString& accessible_name, QSize size, Rows rows,
                std::int32_t& redraw_pending, QWidget* parent);

    // The rows changed: draw them again.
    void redraw();

    // The texts of the rows as the area draws them now, top to bottom and column by column.
    QStringList texts() const;
    std::vector<ListingRow> rows() const { return rows_(); }
    // Where a row's text lies, in the area's pixels.
    QRect row_rect(const ListingRow& row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Listing units to pixels: the places were made for a 16-pixel font; a taller font spreads
    // the rows out.
    double scale() const;

    QSize size_;
    Rows rows_;
    std::int32_t& redraw_pending_;
};
