/*
 * Sends all settings to one device or, as a TCP server, to each ticked device, with an optional
 * backup before and an optional check after. Each stage is a bulk run of its own: phase_ says
 * which one is going, and bulk_finished and bulk_stopped use it to choose what follows. A
 * follow-up run is started from a zero timer, so that the ending run's tick is over first. A push
 * with one job loops through next_device and device_ended on the shared link; with more jobs
 * ParallelPush does the work and reports back. Images set aside for a check or a restore must be
 * put back in reverse order, scratch_ before restoring_.
 */
#include "gui/dialogs/device/send_all_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/link/unheld_values.h"
#include "core/link/bulk_steps.h"
#include "core/model/backup_files.h"
#include "core/model/escaped_text.h"
#include "core/model/preferences.h"
#include "core/model/settings_compare.h"
#include "gui/dialogs/fast_choice.h"
#include "gui/link/parallel_push.h"
#include "gui/ui/table_fit.h"

namespace {

// The first match wins: a text in stopped_at, then the number of differences, then done. A device
// checked with 3 differences has done false and an empty stopped_at, so it shows "確認: 3 項目が異なります"
// and not 失敗.
QString result_text(const tqz::DevicePushResult& result)
{
    if (!result.stopped_at.empty())
        return QString::fromStdString(result.stopped_at);
    if (result.differences != 0)
        return QStringLiteral("確認: %1 項目が異なります").arg(result.differences);
    return result.done ? QStringLiteral("完了") : QStringLiteral("失敗");
}

}  // namespace

// The device list, the push button and the result table are made only when the link is a TCP
// server at this moment. fill_devices, show_results and the push functions use them without a null
// check, which holds because a push can start only from that button.
SendAllDialog::SendAllDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("全項目の設定"), Replies::dispatched, parent)
{
    auto* start = make_button(QStringLiteral("send_all"), QStringLiteral("設定"), this);
    connect(start, &QPushButton::clicked, this, [this] {
        if (pushing_)
            return;
        // Values the device cannot hold are named first (not again during a run).
        if (!bulk_running() &&
            !tqz::confirm_unheld_values(session().prompter, image(), tqz::UnheldScope::send_all))
            return;
        // start_backup asks its own question and clears the old file names, so this branch skips
        // both.
        if (!bulk_running() && backup_->isChecked()) {
            start_backup();  // the send follows once the backup is written
            return;
        }
        // Names left from an earlier run would show up in this send's note. During a run they
        // stay, because that run still needs them for its own.
        if (!bulk_running()) {
            backup_file_.clear();
            restored_file_.clear();
        }
        start_send(true);  // during a run it asks again and then does nothing
    });

    auto* row = new QHBoxLayout;
    row->addWidget(make_slave_address_group(true), 1);
    row->addWidget(start, 0, Qt::AlignBottom);

    fast_ = make_fast_check_box(this, context.preferences);
    verify_ = new QCheckBox(QStringLiteral("送信後に確認"), this);
    verify_->setObjectName(QStringLiteral("verify"));
    auto* options = new QHBoxLayout;
    options->addWidget(fast_);
    options->addWidget(verify_);
    options->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(options);
    layout->addWidget(make_backup_group());
    layout->addWidget(make_progress_group(this));

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->hide();
    layout->addWidget(summary_);
    differences_ = new DifferenceTable(this);
    differences_->setMinimumSize(560, 200);
    differences_->hide();
    layout->addWidget(differences_, 1);

    // The server role: every connected device, ticked to be sent to.
    if (tqz::is_tcp(link()) && tqz::is_server(link())) {
        devices_ = new QListWidget(this);
        devices_->setObjectName(QStringLiteral("devices"));
        devices_->setAccessibleName(QStringLiteral("機器"));
        devices_->setMaximumHeight(120);
        push_ = make_button(QStringLiteral("send_to_all"), QStringLiteral("全機器に送信"), this);
        connect(push_, &QPushButton::clicked, this, &SendAllDialog::push_to_devices);
        push_jobs_ = new QSpinBox(this);
        push_jobs_->setObjectName(QStringLiteral("push_jobs"));
        push_jobs_->setAccessibleName(QStringLiteral("同時に送る台数"));
        push_jobs_->setRange(1, tqz::kMaxPushJobs);
        const std::optional<std::string> jobs = tqz::read_preference(context.preferences.file(),
                                                                     tqz::kKeyPushJobs);
        // Nothing stored (or no number): the default; above the range: the most.
        const int stored = jobs ? tqz::preference_to_int(*jobs) : 0;
        // With nothing stored, 0 falls back to the default. A number above kMaxPushJobs is cut to
        // it by the spin box, whose range is set already.
        push_jobs_->setValue(stored >= 1 ? stored : tqz::kDefaultPushJobs);
        // Connected after setValue, so that the default or a cut value is not written to the
        // preferences just by opening the dialog.
        connect(push_jobs_, &QSpinBox::valueChanged, this,
                [this](int value) { write_preference(tqz::kKeyPushJobs, value); });
        auto* jobs_label = new QLabel(QStringLiteral("同時に送る台数"), this);
        jobs_label->setBuddy(push_jobs_);
        auto* push_row = new QHBoxLayout;
        push_row->addWidget(jobs_label);
        push_row->addWidget(push_jobs_);
        push_row->addStretch(1);
        push_row->addWidget(push_);
        auto* group = new QGroupBox(QStringLiteral("機器"), this);
        auto* group_layout = new QVBoxLayout(group);
        group_layout->addWidget(devices_);
        group_layout->addLayout(push_row);
        layout->addWidget(group);
        results_ = new QTableWidget(0, 4, this);
        results_->setObjectName(QStringLiteral("results"));
        results_->setAccessibleName(QStringLiteral("結果"));
        results_->setHorizontalHeaderLabels({QStringLiteral("スロット"), QStringLiteral("アドレス"),
                                             QStringLiteral("結果"), QStringLiteral("バックアップ")});
        results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        results_->verticalHeader()->setVisible(false);
        results_->horizontalHeader()->setStretchLastSection(true);
        results_->hide();
        layout->addWidget(results_, 1);
        fill_devices();
    }
    layout->addWidget(make_close_button(this), 0, Qt::AlignRight);  // id 1 is not handled

    progress_bar()->setRange(0, tqz::kSendAllSteps);
    reset_corner_clicks();
    apply_client_title(QStringLiteral("全項目の設定"));
}

SendAllDialog::~SendAllDialog() = default;

// Gives the backup, send and check plans the same pacing. The 高速 box is read as each run starts,
// so a change during a run counts from the next one.
tqz::BulkRunPlan SendAllDialog::paced(tqz::BulkRunPlan plan) const
{
    plan.paced_by_replies = tqz::paces_by_replies(link(), fast_->isChecked());
    // A run that another run follows (the check, the next device) ends after its last reply,
    // so that the reply neither lands in the scratch image's place nor comes as a box.
    return plan;
}

// Goes with paced(): both read the same box, and start_bulk needs the plan and the period to
// agree.
int SendAllDialog::period(int period_ms) const
{
    return tqz::bulk_period_ms(link(), period_ms, fast_->isChecked());
}

// Starts the send of whatever image() holds, which is the backup's values during a restore.
// confirm is false where the question was answered before, as after a backup or within a push. On
// false the caller has to report or clean up.
bool SendAllDialog::start_send(bool confirm)
{
    if (start_bulk(paced(tqz::send_all_plan()), period(tqz::kSendAllPeriodMs), confirm, true) !=
        tqz::BulkStart::started)
        return false;  // a run that goes on keeps its phase
    phase_ = Phase::sending;
    differences_->hide();
    summary_->hide();
    return true;
}

// Reads everything back after a send. The replies are decoded into a fresh image of defaults,
// while the values just sent wait in scratch_ for verified() to compare.
void SendAllDialog::start_verify()
{
    phase_ = Phase::verifying;
    scratch_ = std::make_unique<ScratchImage>(image());
    if (start_bulk(paced(tqz::read_all_plan()), period(tqz::kReadAllPeriodMs), false, true) ==
        tqz::BulkStart::started)
        return;
    scratch_.reset();  // restores the program's image
    // After scratch_, not before. During a restore scratch_ holds the backup's values and
    // restoring_ the program's own; the other way round, the backup would end up as the program's
    // settings.
    restoring_.reset();
    phase_ = Phase::idle;
    if (pushing_)
        device_ended(false, "確認できませんでした");
}

// Moves on to the next stage after a run that went through to its last step.
void SendAllDialog::bulk_finished()
{
    if (phase_ == Phase::backing_up || phase_ == Phase::identifying) {
        backup_read();
        return;
    }
    if (phase_ == Phase::sending) {
        // phase_ stays at sending until start_verify runs, so a backup, restore or push clicked in
        // between is still turned away.
        if (verify_->isChecked()) {
            // The next run starts once this tick has ended.
            QTimer::singleShot(0, this, &SendAllDialog::start_verify);
            return;
        }
        phase_ = Phase::idle;
        if (pushing_) {
            device_ended(true, {});
        } else {
            // Released before the dialog closes, so that the caller finds the program's own
            // settings and not the backup's.
            restoring_.reset();  // the program's settings back
            if (const QString note = backup_note(); !note.isEmpty())
                set_bulk_outcome(bulk_outcome() + note);
            // A single send without a check closes the dialog here. With a check it stays open, to
            // show the differences.
            done(2);
        }
        return;
    }
    if (phase_ == Phase::verifying)
        verified();
}

// Compares what the device returned with what was sent, then reports to the label and the table,
// or in a push to the device's result row.
void SendAllDialog::verified()
{
    // After this call image() is again what was sent, and the returned image is what the device
    // answered. Both are needed for the comparison.
    const std::unique_ptr<tqz::ConfigImage> device = scratch_->restore();
    scratch_.reset();
    phase_ = Phase::idle;
    const std::vector<tqz::SettingDifference> found = tqz::compare_settings(image(), *device,
                                                                            tqz::ComparedSettings::read_back);
    // Kept in a member, because device_ended takes the number from there for the result row.
    found_ = found.size();
    restoring_.reset();  // after a restore: compared with the backup sent, now the program's settings back
    // A read that brought nothing leaves the scratch value: such a check proves nothing.
    if (const int unread = link().failed_reads; unread > 0) {
        // Unread items hold defaults and may count as differences, so the comparison is dropped.
        // In a push this text goes into stopped_at, which result_text shows ahead of the number.
        const QString text = QStringLiteral("%1 項目を読めませんでした").arg(unread);
        if (pushing_) {
            device_ended(false, text.toStdString());
            return;
        }
        differences_->hide();
        summary_->setText(QStringLiteral("確認できませんでした: ") + text + QStringLiteral("。") +
                          backup_note());
        summary_->show();
        return;
    }
    if (pushing_) {
        // A device with differences does not count as done, although the send itself went through.
        device_ended(found.empty(), {});
        return;
    }
    differences_->show_differences(found);
    differences_->setVisible(!found.empty());
    summary_->setText(
        found.empty() ? QStringLiteral("確認しました: 機器の設定は送った設定と同じです。")
                      : QStringLiteral("確認しました: %1 項目が送った設定と異なります。").arg(found.size()));
    summary_->setText(summary_->text() + backup_note());
    if (const QString note = backup_note(); !note.isEmpty())
        set_bulk_outcome(bulk_outcome() + note);
    summary_->show();
}

// Ends a run that broke off or was aborted. Images are put back first, whichever stage it was, and
// only then is the outcome told: in the label for a single send with a backup or a restore, in the
// result row for a push.
void SendAllDialog::bulk_stopped(int last_step)
{
    if (phase_ == Phase::backing_up || phase_ == Phase::identifying) {
        backup_stopped(last_step);
        return;
    }
    // Taken before phase_ is cleared; the text for the result row needs it.
    const bool verifying = phase_ == Phase::verifying;
    scratch_.reset();  // restores the program's image
    // After a restore, the program's settings too.
    restoring_.reset();
    phase_ = Phase::idle;
    if (!pushing_) {
        // A send stopped half-way: the backup it made is what the device held before.
        if (const QString note = backup_note(); !note.isEmpty()) {
            set_bulk_outcome(bulk_outcome() + note);
            summary_->setText(bulk_outcome());
            summary_->show();
        }
        return;
    }
    if (bulk_aborted()) {
        // 中止 ends the push: this device says so, the devices after it are not sent to.
        push_slots_.resize(push_index_ + 1);
        // With five devices and an abort at index 1, the list is cut to two entries. device_ended
        // still finds entry 1 and raises the index to 2, and next_device then sees the end of the
        // list.
        device_ended(false, "ステップ " + std::to_string(last_step) + " で中止");
        return;
    }
    std::string where = std::string(verifying ? "確認の" : "") + "ステップ " + std::to_string(last_step) +
                        " で停止";
    // The cause the link gave: "No Connect", "Answer が､きません", "E3", "Reply Error", ...
    if (!link().last_failure.empty())
        where += ": " + tqz::escape_text(link().last_failure);
    // For a check the text reads like "確認のステップ 40 で停止: No Connect"; for a send the 確認の is left
    // out.
    device_ended(false, where);
}

// Rebuilds the list from the connected slots, with every device ticked. Ticks taken away before a
// push are therefore back after it.
void SendAllDialog::fill_devices()
{
    devices_->clear();
    for (const int slot : tqz::connected_slots(link())) {
        const std::string address = tqz::client_peer_text(link().clients[static_cast<std::size_t>(slot)]);
        auto* item = new QListWidgetItem(
            QStringLiteral("%1  %2").arg(slot).arg(QString::fromStdString(address)), devices_);
        // Row and slot differ as soon as a slot is free: with slots 0 and 3 connected, row 1 is
        // slot 3. push_to_devices reads the slot from here.
        item->setData(Qt::UserRole, slot);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    push_->setEnabled(devices_->count() > 0);
}

// Collects the ticked devices, checks the backup folder and asks the questions once for all of
// them. Whatever can refuse the push comes before pushing_ is set, so the early returns leave no
// state behind.
void SendAllDialog::push_to_devices()
{
    if (pushing_ || phase_ != Phase::idle)
        return;
    push_slots_.clear();
    for (int row = 0; row < devices_->count(); ++row) {
        const QListWidgetItem* item = devices_->item(row);
        const int slot = item->data(Qt::UserRole).toInt();
        // A device that left since the list was filled is passed over.
        if (item->checkState() == Qt::Checked && link().clients[static_cast<std::size_t>(slot)].in_use)
            push_slots_.push_back(slot);
    }
    if (push_slots_.empty())
        return;
    // A folder the backups cannot go into is named before anything is asked or sent.
    if (backup_->isChecked()) {
        if (const std::optional<std::string> problem = tqz::backup_folder_problem(backup_folder())) {
            backup_failed(QStringLiteral("バックアップを保存できません: ") +
                          QString::fromStdString(*problem));
            return;
        }
    }
    if (!tqz::confirm_unheld_values(session().prompter, image(), tqz::UnheldScope::send_all) ||
        !tqz::ask_confirm_not_auto_switching(session().prompter))
        return;
    // From here on the ends of runs go to device_ended instead of the label, and the 設定 and
    // restore buttons do nothing until the push is over.
    pushing_ = true;
    push_index_ = 0;
    push_results_.clear();
    push_backups_.clear();
    if (const int jobs = push_jobs_->value(); jobs > 1) {
        results_->setRowCount(0);
        results_->show();
        push_in_parallel(jobs);
        return;
    }
    // Kept for this way only: next_device changes the link's selection for each device and puts
    // these back at the end.
    selected_before_ = link().select_number;
    connected_before_ = link().tcp_connected;
    results_->setRowCount(0);
    results_->show();
    next_device();
}

// Starts the first run for the device at push_index_, or closes the push when the index has passed
// the list. It is entered again from device_ended's timer until then.
void SendAllDialog::next_device()
{
    if (push_index_ >= push_slots_.size()) {
        pushing_ = false;
        link().select_number = selected_before_;
        link().tcp_connected = connected_before_;
        fill_devices();
        show_push_outcome(false);
        return;
    }
    // Each device in turn is the selected one, connected as it is (it holds a slot).
    link().select_number = push_slots_[push_index_];
    link().tcp_connected = 1;
    // The difference count and the file names belong to one device; left standing, they would
    // appear in the next one's row.
    found_ = 0;
    backup_file_.clear();
    restored_file_.clear();
    if (backup_->isChecked()) {
        // The send follows once the device's backup is written.
        if (!begin_backup(BackupRun::Read::everything, false))
            device_ended(false, "開始できませんでした");
        return;
    }
    if (!start_send(false))
        device_ended(false, "開始できませんでした");
}

// Records the result of the device at push_index_ and schedules the next. It must be called once
// per device and only while the index is inside push_slots_, since each call moves the push one
// on.
void SendAllDialog::device_ended(bool finished, const std::string& stopped_at)
{
    const int slot = push_slots_[push_index_];
    tqz::DevicePushResult result;
    result.slot = slot;
    result.address = tqz::client_peer_text(link().clients[static_cast<std::size_t>(slot)]);
    result.done = finished;
    result.stopped_at = stopped_at;
    result.differences = found_;
    push_results_.push_back(result);
    // Taken now, because next_device clears backup_file_. An empty name is added too, so that both
    // lists keep the same length.
    push_backups_.push_back(backup_file_.string());
    show_results();
    ++push_index_;
    // Through the timer also when a start failed: a direct call would nest next_device and
    // device_ended once for each device that cannot start.
    QTimer::singleShot(0, this, &SendAllDialog::next_device);
}

// Hands all devices to ParallelPush, at most jobs at a time. The options are read once here, so
// changing a box during the push has no effect on it.
void SendAllDialog::push_in_parallel(int jobs)
{
    tqz::DevicePushRun::Options options;
    options.fast = tqz::paces_by_replies(link(), fast_->isChecked());
    options.period_ms = period(tqz::kSendAllPeriodMs);
    options.verify = verify_->isChecked();
    tqz::DevicePushRun::Backup backup;
    // Without the tick the folder stays empty.
    if (backup_->isChecked())
        backup.folder = backup_folder();
    parallel_ = std::make_unique<ParallelPush>(session(), context().tcp, push_slots_, jobs, options,
                                               std::move(backup));
    parallel_aborted_ = false;
    // No bulk run of the dialog itself is started, so Close, 中止 and the progress bar are handled
    // by hand here and in parallel_ended.
    set_close_enabled(false);
    if (QPushButton* abort = abort_button())
        abort->setEnabled(true);
    // The bar counts devices, not steps: with five devices it goes from 0 to 5.
    progress_bar()->setRange(0, static_cast<int>(push_slots_.size()));
    progress_bar()->setValue(0);
    // The first callback turns the end of one device into a result row, the second follows when
    // all have ended. Rows are added in the order the ends are told, so the slot column says which
    // device a row is.
    parallel_->start(
        [this](const ParallelPush::Told& told) {
            const tqz::DevicePushEnd& end = told.end;
            tqz::DevicePushResult result;
            result.slot = told.slot;
            result.address = told.address;
            result.differences = end.differences;
            // A device whose backup failed was sent nothing.
            const std::string backup = end.backing_up ? "バックアップ: " : "";
            const std::string step = std::to_string(end.step);
            const std::string cause = end.cause.empty() ? "" : ": " + tqz::escape_text(end.cause);
            switch (end.how) {
            case tqz::DevicePushEnd::How::done:
                // With differences, done stays false and stopped_at empty, so result_text shows
                // the number. With a note and no differences, stopped_at carries the 完了 text while
                // done still counts the device as completed.
                result.done = end.differences == 0;
                if (!end.note.empty() && end.differences == 0)
                    result.stopped_at = "完了 (" + tqz::escape_text(end.note) + ")";
                break;
            case tqz::DevicePushEnd::How::stopped:
                // A backup that stopped at step 12 gives "バックアップ: ステップ 12 で停止", followed by the
                // cause if there is one.
                result.stopped_at = backup + (end.verifying ? "確認の" : "") + "ステップ " + step +
                                    " で停止" + cause;
                break;
            case tqz::DevicePushEnd::How::aborted:
                result.stopped_at = backup + "ステップ " + step + " で中止";
                break;
            case tqz::DevicePushEnd::How::not_started:
                result.stopped_at = end.verifying ? "確認できませんでした" : "開始できませんでした";
                break;
            case tqz::DevicePushEnd::How::unread:
                result.stopped_at = backup + std::to_string(end.unread) + " 項目を読めませんでした";
                break;
            case tqz::DevicePushEnd::How::unwritten:
                result.stopped_at = "バックアップ: " + end.cause;
                break;
            }
            // Both lists grow before show_results, which reads them by the same row number.
            push_results_.push_back(std::move(result));
            push_backups_.push_back(end.backup_file.string());
            progress_bar()->setValue(static_cast<int>(push_results_.size()));
            show_results();
        },
        [this] { QTimer::singleShot(0, this, &SendAllDialog::parallel_ended); });
}

// Everything ended: the dialog as after a push one device after the other.
void SendAllDialog::parallel_ended()
{
    // Done here from a timer and not in the callback, where ParallelPush would be destroyed while
    // its own code is still running. It also lets reject and closeEvent close the dialog again.
    parallel_.reset();
    pushing_ = false;
    progress_bar()->setValue(0);
    if (QPushButton* abort = abort_button())
        abort->setEnabled(false);
    set_close_enabled(true);
    fill_devices();
    show_push_outcome(parallel_aborted_);
}

// Differing devices are not counted as completed. The total is the size of push_slots_, which an
// abort between devices in turn has cut: five ticked, two completed, aborted at the third gives "3
// 台中 2 台完了".
void SendAllDialog::show_push_outcome(bool aborted)
{
    const auto done = std::count_if(push_results_.begin(), push_results_.end(),
                                    [](const tqz::DevicePushResult& result) { return result.done; });
    QString text = QStringLiteral("全機器に送信: %1 台中 %2 台完了").arg(push_slots_.size()).arg(done);
    if (aborted)
        text += QStringLiteral(" (中止)");
    set_bulk_outcome(text);
}

// A parallel push has its own way to stop; anything else goes to the base class, whose run then
// ends in bulk_stopped.
void SendAllDialog::abort_bulk()
{
    if (parallel_ && parallel_->running()) {
        if (QPushButton* abort = abort_button())
            abort->setEnabled(false);  // taken: each device ends after the reply it waits for
        parallel_aborted_ = true;
        parallel_->abort();
        return;
    }
    SettingsDialog::abort_bulk();
}

// Esc arrives here too, so disabling the Close button alone would not keep the dialog open.
// parallel_ is tested rather than running(), which covers the moment between the last device and
// parallel_ended.
void SendAllDialog::reject()
{
    if (parallel_)
        return;  // Close is disabled while the devices are sent to
    SettingsDialog::reject();
}

// Closing the window during a parallel push asks it to stop but leaves the dialog open. The user
// closes it again once parallel_ended has run.
void SendAllDialog::closeEvent(QCloseEvent* event)
{
    if (parallel_) {
        event->ignore();
        abort_bulk();
        return;
    }
    SettingsDialog::closeEvent(event);
}

// Refills the whole table after each device. push_backups_ must be as long as push_results_,
// because it is indexed by the same row.
void SendAllDialog::show_results()
{
    results_->setRowCount(static_cast<int>(push_results_.size()));
    bool any_backup = false;
    for (int row = 0; row < results_->rowCount(); ++row) {
        const tqz::DevicePushResult& r = push_results_[static_cast<std::size_t>(row)];
        results_->setItem(row, 0, new QTableWidgetItem(QString::number(r.slot)));
        results_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(r.address)));
        results_->setItem(row, 2, new QTableWidgetItem(result_text(r)));
        // The file's name (the folder is the one above); the whole path as its tip.
        const std::string& file = push_backups_[static_cast<std::size_t>(row)];
        // Without a backup the path is empty, and so are its file name and this cell.
        auto* backup = new QTableWidgetItem(
            QString::fromStdString(std::filesystem::path(file).filename().string()));
        backup->setToolTip(QString::fromStdString(file));
        results_->setItem(row, 3, backup);
        any_backup = any_backup || !file.empty();
    }
    // The column only when the push made backups.
    results_->setColumnHidden(3, !any_backup);
    fit_table_to_contents(results_);
}
