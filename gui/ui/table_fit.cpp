/*
 * Measures the table after its columns and rows have been resized to their contents and makes the
 * sum its minimum size, so a layout cannot squeeze it below that.
 */
#include "gui/ui/table_fit.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

void fit_table_to_contents(QTableWidget* table, int max_rows)
{
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    const int frame = 2 * table->frameWidth();
    int height = table->horizontalHeader()->isVisible() ? table->horizontalHeader()->height() : 0;
    const int shown = std::min(table->rowCount(), max_rows);
    for (int row = 0; row < shown; ++row)
        height += table->rowHeight(row);
    // The bar would otherwise take its height from the last counted rows.
    if (table->rowCount() > max_rows && table->horizontalScrollBar()->isVisible())
        height += table->horizontalScrollBar()->height();
    int width = table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
    for (int column = 0; column < table->columnCount(); ++column)
        width += table->columnWidth(column);
    // The size hint can be used even before the bar has been shown and laid out.
    if (table->rowCount() > max_rows)
        width += table->verticalScrollBar()->sizeHint().width();
    table->setMinimumSize(width + frame, height + frame);
    if (QWidget* window = table->window(); window != table)
        window->adjustSize();
}
