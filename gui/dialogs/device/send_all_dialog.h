// Send all settings: the whole image to the device in one run of 310 steps, one every
// 300 ms (all 256 title lines, the 31 schedule days, then the single settings), after the
// question whether the unit is not in automatic switching. A refused title or an error
// reply stops the run and the dialog stays open; a run that went through closes it.
//
// Additions of this program: "高速" paces the run by the replies; "送信後に確認" reads
// everything back after the last step (into a scratch image) and shows the settings the
// device holds otherwise in a table, the dialog staying open; in the server role "全機器に送信"
// sends to every ticked device of the list in turn, each a run of its own (and its check),
// and shows one line of result per device; "同時に送る台数" above 1 serves that many at once,
// each with its own run and reply deadline, the lines in slot order.
#pragma once

#include <memory>
#include <vector>

#include "gui/dialogs/device/difference_table.h"
#include "gui/dialogs/device/scratch_image.h"
#include "gui/dialogs/settings_dialog.h"
#include "core/link/device_push.h"

class ParallelPush;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

class SendAllDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit SendAllDialog(const DialogContext& context, QWidget* parent = nullptr);
    ~SendAllDialog() override;

    DifferenceTable* differences() const { return differences_; }
    QTableWidget* results() const { return results_; }
    QListWidget* devices() const { return devices_; }
    // "同時に送る台数": the devices "全機器に送信" serves at once (the server role only).
    QSpinBox* push_jobs() const { return push_jobs_; }

    void abort_bulk() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void bulk_finished() override;
    void bulk_stopped(int last_step) override;

private:
    enum class Phase { idle, sending, verifying };

    bool start_send(bool confirm);
    void start_verify();
    void verified();
    void push_to_devices();
    void push_in_parallel(int jobs);
    void parallel_ended();
    void next_device();
    void device_ended(bool finished, const std::string& stopped_at);
    void fill_devices();
    void show_results();
    tqz::BulkRunPlan paced(tqz::BulkRunPlan plan) const;
    int period(int period_ms) const;

    QCheckBox* fast_ = nullptr;
    QCheckBox* verify_ = nullptr;
    QPushButton* push_ = nullptr;
    QListWidget* devices_ = nullptr;
    QSpinBox* push_jobs_ = nullptr;
    QTableWidget* results_ = nullptr;
    DifferenceTable* differences_ = nullptr;
    QLabel* summary_ = nullptr;

    Phase phase_ = Phase::idle;
    std::unique_ptr<ScratchImage> scratch_;
    std::size_t found_ = 0;  // differences the last check found

    // The push: the slots to do, the one being done, the slot selected before.
    bool pushing_ = false;
    std::vector<int> push_slots_;
    std::size_t push_index_ = 0;
    int selected_before_ = 0;
    int connected_before_ = 0;
    std::vector<tqz::DevicePushResult> push_results_;
    // More than one device at a time: the push on the event loop.
    std::unique_ptr<ParallelPush> parallel_;
};
