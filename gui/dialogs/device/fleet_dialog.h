// Every connected device of the server role at once, each in turn the selected device (the
// read-all run into a scratch image, so the program's settings stay as they are):
// - "全機器から読み込み": one settings file per device in a chosen folder, named by the MAC
//   address the device reports ("02-00-00-00-0B-01.dat"; its address and port when it
//   reports none, or one another device of the run reported), each what a read-all of that
//   device writes;
// - "全機器と比較": each device compared with the program's settings.
// A table lists each device with its result (its file, its number of differences, or where
// its read stopped); after a comparison a double-click on a device shows its differences.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/dialogs/device/difference_table.h"
#include "gui/dialogs/device/scratch_image.h"
#include "gui/dialogs/settings_dialog.h"
#include "core/model/settings_compare.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class FleetDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit FleetDialog(const DialogContext& context, QWidget* parent = nullptr);

    QTableWidget* results() const { return results_; }
    DifferenceTable* differences() const { return differences_; }
    // Shows the differences of the device in `row` of the table (its double-click).
    void show_device(int row);

protected:
    void bulk_finished() override;
    void bulk_stopped(int last_step) override;

private:
    enum class Mode { read, compare };
    struct Device {
        int slot = 0;
        std::string address;
        std::optional<std::vector<tqz::SettingDifference>> found;  // compare: none when it stopped
        QString result;
    };

    void start(Mode mode);
    void next_device();
    void device_ended(Device device);
    void device_read(tqz::ConfigImage& device);
    void show_results();

    QCheckBox* fast_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* compare_ = nullptr;
    QTableWidget* results_ = nullptr;
    DifferenceTable* differences_ = nullptr;
    QLabel* summary_ = nullptr;

    Mode mode_ = Mode::compare;
    bool running_ = false;
    QString folder_;                    // read: where the files go
    std::set<std::string> file_names_;  // read: the names given out in this run
    std::vector<int> slots_;
    std::size_t index_ = 0;
    int selected_before_ = 0;
    int connected_before_ = 0;
    std::unique_ptr<ScratchImage> scratch_;
    std::vector<Device> devices_;
};
