// The table of the settings in which the program and the device differ: the setting by its
// dialog and field name, the program's value, the device's value (titles converted from
// Shift-JIS). Shown by "機器と比較" and by the check after a send-all run.
#pragma once

#include <vector>

#include <QTableWidget>

#include "core/model/settings_compare.h"

class DifferenceTable : public QTableWidget {
    Q_OBJECT
public:
    explicit DifferenceTable(QWidget* parent = nullptr);

    // One row per difference, in their order.
    void show_differences(const std::vector<tqz::SettingDifference>& differences);
};
