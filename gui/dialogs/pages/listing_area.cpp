/*
 * Paints rows of text that a callback supplies, scaled from listing units to the current font.
 * redraw() only marks the request and schedules a paint; paintEvent() fetches the rows and clears
 * the mark. row_rect() repeats the painting arithmetic so that reported places match the drawn
 * text. The area keeps a reference to the pending flag, whose owner must therefore outlive it.
 */
#include "gui/dialogs/pages/listing_area.h"

#include <QAccessible>

#include "gui/dialogs/pages/listing_accessible.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

ListingArea::ListingArea(const QString& name, const QString& accessible_name, QSize size, Rows rows,
                         std::int32_t& redraw_pending, QWidget* parent)
    : QWidget(parent), size_(size), rows_(std::move(rows)), redraw_pending_(redraw_pending)
{
    install_listing_accessible();
    setObjectName(name);
    setAccessibleName(accessible_name);
    // Qt no longer erases the background before a paint, so paintEvent() has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ListingArea::redraw()
{
    redraw_pending_ = 1;
    update();
    if (QAccessible::isActive()) {
        // The reorder event tells assistive technology to read the children again, since the rows
        // may have new texts or a new count.
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

QRect ListingArea::row_rect(const ListingRow& row) const
{
    const double factor = scale();
    const QPoint at(static_cast<int>(row.at.x() * factor), static_cast<int>(row.at.y() * factor));
    return QRect(at, QSize(fontMetrics().horizontalAdvance(row.text), fontMetrics().height()));
}

QStringList ListingArea::texts() const
{
    QStringList texts;
    for (const ListingRow& row : rows_())
        texts << row.text;
    return texts;
}

double ListingArea::scale() const
{
    // Never below 1: a 12-pixel font keeps the original places, while a 24-pixel font gives 1.5,
    // which turns a 540 by 200 area into 810 by 300 and y = 33 into 49.
    return std::max(1.0, fontMetrics().height() / 16.0);
}

QSize ListingArea::sizeHint() const
{
    return size_ * scale();
}

void ListingArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const double factor = scale();
    const int ascent = fontMetrics().ascent();
    const std::vector<ListingRow> rows = rows_();
    // drawText() places the baseline, while a row's position is its top left, so the ascent is
    // added after scaling.
    for (const ListingRow& row : rows)
        painter.drawText(
            QPoint(static_cast<int>(row.at.x() * factor), static_cast<int>(row.at.y() * factor) + ascent),
            row.text);
    redraw_pending_ = 0;
}
