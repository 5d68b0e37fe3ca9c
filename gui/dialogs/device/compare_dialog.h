// "機器と比較": reads the device's settings with the read-all steps and shows a table of the
// settings in which the program and the device differ, by their dialog and field names, with
// a button that takes the device's values into the program. The program's image and its
// unsaved-data mark are the same after the comparison as before it, unless the operator
// takes the device's values.
#pragma once

#include <memory>
#include <vector>

#include "gui/dialogs/device/difference_table.h"
#include "gui/dialogs/device/scratch_image.h"
#include "gui/dialogs/settings_dialog.h"
#include "core/model/settings_compare.h"

class QCheckBox;
class QLabel;
class QPushButton;

class CompareDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit CompareDialog(const DialogContext& context, QWidget* parent = nullptr);
    ~CompareDialog() override;

    DifferenceTable* table() const { return table_; }
    const std::vector<tqz::SettingDifference>& differences() const { return differences_; }

protected:
    void bulk_finished() override;
    void bulk_stopped(int last_step) override;

private:
    void start();
    void take_device_values();
    void show_differences();
    void restore_program_image();

    DifferenceTable* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* take_ = nullptr;
    QCheckBox* fast_ = nullptr;
    // While the run reads into the session's image, the program's own image waits here.
    std::unique_ptr<ScratchImage> scratch_;
    std::unique_ptr<tqz::ConfigImage> device_;  // what the last comparison read
    std::vector<tqz::SettingDifference> differences_;
    int unread_ = 0;  // reads of the last run that brought nothing
};
