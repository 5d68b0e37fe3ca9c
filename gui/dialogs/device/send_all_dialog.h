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
//
// "送信前にバックアップ" (on unless the preferences say otherwise) makes 設定 read the device
// into a new file of the backups' folder first (BackupRun); only once that file is written
// does the send begin, and the result names it. A read that stops or a file that cannot be
// written sends nothing. "バックアップから戻す" asks the device for its MAC address, and
// sends the newest backup of that device, after a question naming it, with the same run
// (the program's settings are not touched: the backup stands in their place while it goes).
// "全機器に送信" backs up each device the same way before it is sent to: a device whose backup
// fails is sent nothing and its line says why; the others go on.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "gui/dialogs/device/backup_run.h"
#include "gui/dialogs/device/difference_table.h"
#include "gui/dialogs/device/scratch_image.h"
#include "gui/dialogs/settings_dialog.h"
#include "core/link/device_push.h"

class ParallelPush;
class QCheckBox;
class QLabel;
class QLineEdit;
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
    enum class Phase { idle, sending, verifying, backing_up, identifying };

    bool start_send(bool confirm);
    void start_verify();
    void verified();
    void push_to_devices();
    void push_in_parallel(int jobs);
    void parallel_ended();
    // The status bar after a push: "全機器に送信: 6 台中 5 台完了" (" (中止)" when it was ended).
    void show_push_outcome(bool aborted);
    void next_device();
    void device_ended(bool finished, const std::string& stopped_at);
    void fill_devices();
    void show_results();
    tqz::BulkRunPlan paced(tqz::BulkRunPlan plan) const;
    int period(int period_ms) const;

    // The backup before a send, and the way back to the newest one (send_all_backup.cpp).
    QWidget* make_backup_group();
    std::filesystem::path backup_folder() const;
    void store_backup_folder(const QString& text);
    void start_backup();
    // The backup's read of the selected device (`mac_only`: its MAC address, to find its
    // backups); false when it could not start.
    bool begin_backup(BackupRun::Read read, bool confirm);
    void backup_read();
    void backup_stopped(int last_step);
    void backup_failed(const QString& text);
    void start_restore();
    void restore_identified(const std::string& device);
    void send_backup(const std::filesystem::path& file);
    // The file this send backed up to or restored, for its result ("" when none).
    QString backup_note() const;

    QCheckBox* fast_ = nullptr;
    QCheckBox* verify_ = nullptr;
    QPushButton* push_ = nullptr;
    QListWidget* devices_ = nullptr;
    QSpinBox* push_jobs_ = nullptr;
    QTableWidget* results_ = nullptr;
    DifferenceTable* differences_ = nullptr;
    QLabel* summary_ = nullptr;
    QCheckBox* backup_ = nullptr;
    QLineEdit* backup_folder_ = nullptr;
    QPushButton* restore_ = nullptr;

    std::unique_ptr<BackupRun> backup_run_;    // while the backup's or the MAC's read goes
    std::filesystem::path backup_file_;        // the backup this send made
    std::filesystem::path restored_file_;      // the backup this send restores
    std::unique_ptr<ScratchImage> restoring_;  // meanwhile the program's settings wait here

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
    std::vector<std::string> push_backups_;  // of each result: the backup made before the send
    // More than one device at a time: the push on the event loop.
    std::unique_ptr<ParallelPush> parallel_;
    bool parallel_aborted_ = false;
};
