/*
 * Builds the text lists for the combos, where the position in a list is what callers store.
 */
#include "gui/dialogs/pages/page_entries.h"

#include "core/link/commands.h"

QStringList title_line_entries(const tqz::ConfigImage& image)
{
    QStringList entries;
    entries.reserve(tqz::kTitleLines);
    for (int line = 0; line < tqz::kTitleLines; ++line)
        entries << QString::fromStdString(tqz::title_line_label(image, line));
    return entries;
}

QStringList page_number_entries(int count)
{
    return number_entries(1, count, 3);
}

// Index i shows first + i, so the index equals the number only when first is 0. The width is a
// minimum: 7 with three digits gives "007", but 100 with two digits stays "100". A count of 0
// gives an empty list.
QStringList number_entries(int first, int count, int digits)
{
    QStringList entries;
    entries.reserve(count);
    for (int value = first; value < first + count; ++value)
        entries << (digits > 0 ? QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'))
                               : QString::number(value));
    return entries;
}
