// "全機器と比較": in the server role, reads every connected device in turn (the read-all run,
// into a scratch image, so the program's settings stay as they are) and compares it with the
// program's settings. A table lists each device with its number of differences, or where its
// read stopped; a double-click on a device shows its differences below.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/device/difference_table.h"
#include "dialogs/device/scratch_image.h"
#include "dialogs/settings_dialog.h"
#include "model/settings_compare.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class FleetCompareDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit FleetCompareDialog(const DialogContext& context, QWidget* parent = nullptr);

    QTableWidget* results() const { return results_; }
    DifferenceTable* differences() const { return differences_; }
    // Shows the differences of the device in `row` of the table (its double-click).
    void show_device(int row);

protected:
    void bulk_finished() override;
    void bulk_stopped(int last_step) override;

private:
    struct Device {
        int slot = 0;
        std::string address;
        std::optional<std::vector<tqz::SettingDifference>> found;  // none: the read stopped
        QString stopped_at;
    };

    void start();
    void next_device();
    void device_ended(std::optional<std::vector<tqz::SettingDifference>> found, const QString& stopped_at);
    void show_results();

    QCheckBox* fast_ = nullptr;
    QPushButton* start_ = nullptr;
    QTableWidget* results_ = nullptr;
    DifferenceTable* differences_ = nullptr;
    QLabel* summary_ = nullptr;

    bool running_ = false;
    std::vector<int> slots_;
    std::size_t index_ = 0;
    int selected_before_ = 0;
    int connected_before_ = 0;
    std::unique_ptr<ScratchImage> scratch_;
    std::vector<Device> devices_;
};
