/*
 * Fills a read-only, three-column table from a list of setting differences. Each call of
 * show_differences replaces the previous content, and text_of decides per difference whether a
 * value needs conversion from the device's title encoding or can be shown as it is.
 */
#include "gui/dialogs/device/difference_table.h"

#include <QHeaderView>

#include "core/model/escaped_text.h"
#include "gui/text/title_text.h"

namespace {

QString text_of(const tqz::SettingDifference& difference, const std::string& value)
{
    // A title from a device may hold control bytes: shown escaped, one line per difference.
    return difference.is_title ? QString::fromStdString(tqz::escape_text(title_to_text(value).toStdString()))
                               : QString::fromStdString(value);
}

}  // namespace

DifferenceTable::DifferenceTable(QWidget* parent) : QTableWidget(0, 3, parent)
{
    setObjectName(QStringLiteral("differences"));
    setAccessibleName(QStringLiteral("相違点"));
    setHorizontalHeaderLabels({QStringLiteral("項目"), QStringLiteral("プログラム"), QStringLiteral("機器")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
}

void DifferenceTable::show_differences(const std::vector<tqz::SettingDifference>& differences)
{
    // Sizing the table first matters, since setItem needs an existing row. Surplus rows of an
    // earlier, longer list are dropped here, and an empty list leaves no rows. The table owns the
    // items and deletes those that setItem replaces.
    setRowCount(static_cast<int>(differences.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const tqz::SettingDifference& d = differences[static_cast<std::size_t>(row)];
        setItem(row, 0, new QTableWidgetItem(QString::fromStdString(d.setting)));
        setItem(row, 1, new QTableWidgetItem(text_of(d, d.program_value)));
        setItem(row, 2, new QTableWidgetItem(text_of(d, d.device_value)));
    }
}
