/*
 * Reads every connected device in turn and either writes each one to a settings file or compares
 * it with the program's settings. start() fixes the list of slots, and next_device() selects one
 * slot, puts a scratch image in place and starts the read-all run. The run ends in bulk_finished()
 * or bulk_stopped(), which give the program its image back and pass a result to device_ended().
 * That adds a table row and queues next_device() again, until the list is used up. The link's
 * selected device and connected flag are changed during the round and put back at its end.
 */
#include "gui/dialogs/device/fleet_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/dialogs/fast_choice.h"
#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/link/device_push.h"
#include "core/link/device_scan.h"
#include "core/link/link_trace.h"
#include "core/model/backup_files.h"
#include "core/model/escaped_text.h"
#include "core/model/settings_file.h"
#include "gui/ui/user_interface.h"

namespace {

// The reply a stopped read ended with, for the table: without CR LF, escaped, cut short; an
// acknowledgement names nothing.
QString stopped_text(int last_step, std::string reply)
{
    QString where = QStringLiteral("ステップ %1 で停止").arg(last_step);
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    // At most 40 bytes of the reply are kept, counted before escaping, so the text shown can be
    // longer. A last step of 12 with the reply "NG" and CR LF gives "ステップ 12 で停止: NG".
    if (!reply.empty() && !reply.starts_with("GO"))
        where += QStringLiteral(": ") + QString::fromStdString(tqz::escape_text(reply.substr(0, 40)));
    return where;
}

}  // namespace

// The buttons are enabled by the connections present when the dialog opens; start() asks for the
// slots again, as devices may have come or gone since.
FleetDialog::FleetDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("全機器"), Replies::dispatched, parent)
{
    fast_ = make_fast_check_box(this, context.preferences);  // first, as Tab reaches it
    read_ = make_button(QStringLiteral("read_all_devices"), QStringLiteral("全機器から読み込み"), this);
    compare_ = make_button(QStringLiteral("compare_all"), QStringLiteral("全機器と比較"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(fast_);
    row->addStretch(1);
    row->addWidget(read_);
    row->addWidget(compare_);

    results_ = new QTableWidget(0, 3, this);
    results_->setObjectName(QStringLiteral("results"));
    results_->setAccessibleName(QStringLiteral("機器ごとの結果"));
    results_->setHorizontalHeaderLabels(
        {QStringLiteral("スロット"), QStringLiteral("アドレス"), QStringLiteral("結果")});
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->verticalHeader()->setVisible(false);
    results_->horizontalHeader()->setStretchLastSection(true);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    differences_ = new DifferenceTable(this);
    differences_->setMinimumSize(560, 160);
    differences_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(make_progress_group(this));
    layout->addWidget(results_, 1);
    layout->addWidget(summary_);
    layout->addWidget(differences_, 1);
    layout->addWidget(make_close_button(this), 0, Qt::AlignRight);

    // The extra step is the MAC address read, which read mode puts before the read-all steps.
    progress_bar()->setRange(0, tqz::kReadAllSteps + 1);
    connect(read_, &QPushButton::clicked, this, [this] { start(Mode::read); });
    connect(compare_, &QPushButton::clicked, this, [this] { start(Mode::compare); });
    connect(results_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { show_device(r); });
    const bool any = !tqz::connected_slots(link()).empty();
    read_->setEnabled(any);
    compare_->setEnabled(any);
    if (!any)
        summary_->setText(QStringLiteral("接続している機器がありません"));
    reset_corner_clicks();
    apply_client_title(QStringLiteral("全機器 "));
}

// All questions come before the round's state is touched: a cancelled folder choice or a refused
// confirmation leaves the last results in the table and the selected device unchanged.
void FleetDialog::start(Mode mode)
{
    // Between two devices no bulk run is active while the next one waits in the timer; running_
    // covers that gap, so a second round cannot start in it.
    if (running_ || bulk_running())
        return;
    slots_ = tqz::connected_slots(link());
    if (slots_.empty())
        return;
    if (mode == Mode::read) {
        const std::optional<QString> folder = context().ui.choose_folder(QStringLiteral("保存するフォルダ"));
        if (!folder)
            return;
        folder_ = *folder;
        file_names_.clear();
    }
    if (!tqz::ask_confirm_not_auto_switching(session().prompter))
        return;
    mode_ = mode;
    running_ = true;
    index_ = 0;
    devices_.clear();
    // Must be saved before next_device(), which overwrites both for each device.
    selected_before_ = link().select_number;
    connected_before_ = link().tcp_connected;
    differences_->hide();
    summary_->clear();
    show_results();
    next_device();
}

// Called once by start() and then from the timer after each device. index_ is the device to read
// now; when it reaches the end of slots_, the round is closed.
void FleetDialog::next_device()
{
    if (index_ >= slots_.size()) {
        running_ = false;
        // The device selected before the round is the selected one again for the other dialogs.
        link().select_number = selected_before_;
        link().tcp_connected = connected_before_;
        std::size_t failed = 0;
        std::size_t differing = 0;
        for (const Device& device : devices_) {
            failed += device.result.startsWith(QStringLiteral("ステップ")) ? 1 : 0;
            differing += device.found && !device.found->empty() ? 1 : 0;
        }
        if (mode_ == Mode::read)
            summary_->setText(QStringLiteral("%1 台を読み込みました（%2 台は停止）。")
                                  .arg(devices_.size() - failed)
                                  .arg(failed));
        else
            summary_->setText(
                QStringLiteral("%1 台が異なります（%2 台は停止）。ダブルクリックで内容を表示します。")
                    .arg(differing)
                    .arg(failed));
        return;
    }
    // Each device in turn is the selected one, connected as it is (it holds a slot).
    link().select_number = slots_[index_];
    link().tcp_connected = 1;
    // From here until the scratch image is restored or destroyed, image() is the scratch image, so
    // the replies of the run do not reach the program's settings.
    scratch_ = std::make_unique<ScratchImage>(image());
    tqz::BulkRunPlan plan = tqz::read_all_plan();
    if (mode_ == Mode::read) {
        // First the MAC address, which names the file (into the scratch image as well).
        image().eth_mac_address.clear();
        // Puts one more step in front of the plan, so step numbers in read mode are one higher
        // than in a plain read-all; bulk_stopped() takes this off again.
        tqz::read_mac_address_first(plan);
    }
    // The check box is looked at for each device, not once for the round.
    plan.paced_by_replies = tqz::paces_by_replies(link(), fast_->isChecked());
    const int period = tqz::bulk_period_ms(link(), tqz::kReadAllPeriodMs, fast_->isChecked());
    // No bulk callback is relied on for a run that did not start: the program's image is put back
    // here and the device gets its row, so the round goes on with the next one.
    if (start_bulk(std::move(plan), period, false, true) != tqz::BulkStart::started) {
        scratch_.reset();
        device_ended({slots_[index_], {}, std::nullopt, QStringLiteral("開始できませんでした")});
    }
}

void FleetDialog::bulk_finished()
{
    if (!scratch_)
        return;
    // restore() hands over what was read and makes image() the program's own settings again. It
    // must come before the comparison below, which would otherwise not have the program's side.
    const std::unique_ptr<tqz::ConfigImage> device = scratch_->restore();
    scratch_.reset();
    // Values that were not read are no device values: such a read is neither a file of the
    // device nor a comparison with it.
    if (const int unread = link().failed_reads; unread > 0) {
        device_ended(
            {slots_[index_], {}, std::nullopt, QStringLiteral("%1 項目を読めませんでした").arg(unread)});
        return;
    }
    if (mode_ == Mode::read) {
        device_read(*device);  // the scratch image, written as it was read
        return;
    }
    // An empty list means that no difference was found; it is still a result, unlike std::nullopt,
    // which show_device() takes as nothing to compare.
    std::vector<tqz::SettingDifference> found = tqz::compare_settings(image(), *device,
                                                                      tqz::ComparedSettings::read_back);
    const QString text = QStringLiteral("%1 項目").arg(found.size());
    device_ended({slots_[index_], {}, std::move(found), text});
}

// Writes one device's file and ends its turn, also when writing fails.
void FleetDialog::device_read(tqz::ConfigImage& device)
{
    const int slot = slots_[index_];
    std::string name = device.eth_mac_address;
    // Two devices that report the same MAC address must not share a file: if both report
    // 02-00-00-00-0B-01, the first gets that name and the second is named by its peer address. A
    // missing or malformed MAC address takes the same way.
    if (!tqz::is_mac_address_text(name) || file_names_.contains(name))
        name = tqz::peer_file_name(tqz::client_peer_text(link().clients[static_cast<std::size_t>(slot)]),
                                   true);
    file_names_.insert(name);
    const QString file = QDir(folder_).filePath(QString::fromStdString(name) + QStringLiteral(".dat"));
    const tqz::SettingsWriteResult written = tqz::write_settings_file(device, file.toStdString());
    if (!written.ok) {
        // The next device is queued only after this call has returned, as device_ended() comes
        // after it.
        tqz::show_warning(session().prompter, written.error);
        device_ended({slot, {}, std::nullopt, QStringLiteral("保存できませんでした")});
        return;
    }
    device_ended({slot, {}, std::nullopt, QStringLiteral("完了: ") + QDir(folder_).relativeFilePath(file)});
}

void FleetDialog::bulk_stopped(int last_step)
{
    scratch_.reset();  // restores the program's image
    if (!running_)
        return;
    // The read's own steps: the MAC address came first.
    const int step = mode_ == Mode::read ? std::max(0, last_step - 1) : last_step;
    // Cutting the list after the current device lets the normal end of the round do the rest: with
    // four slots and index_ 1, two remain, device_ended() raises index_ to 2, and next_device()
    // restores the link and writes the summary.
    if (bulk_aborted()) {
        // 中止 ends the round: the devices after this one are not read.
        slots_.resize(index_ + 1);
        device_ended({slots_[index_], {}, std::nullopt, QStringLiteral("ステップ %1 で中止").arg(step)});
        return;
    }
    device_ended({slots_[index_], {}, std::nullopt, stopped_text(step, link().last_failure)});
}

// Ends the turn of the current device, whatever its result. Callers leave the address empty, as it
// is filled in here from the slot. They must read slots_[index_] before the call, because index_
// moves on here.
void FleetDialog::device_ended(Device device)
{
    device.address = tqz::client_peer_text(link().clients[static_cast<std::size_t>(device.slot)]);
    devices_.push_back(std::move(device));
    show_results();
    ++index_;
    // The next run starts from the event loop, after the callback of the ended run has returned,
    // so runs do not nest inside each other, however many devices there are.
    QTimer::singleShot(0, this, &FleetDialog::next_device);
}

// Rebuilds the rows from devices_, so row n is devices_[n], which show_device() relies on. With
// devices_ just cleared it empties the table. The table owns the items and deletes the ones
// replaced.
void FleetDialog::show_results()
{
    results_->setRowCount(static_cast<int>(devices_.size()));
    for (int row = 0; row < results_->rowCount(); ++row) {
        const Device& d = devices_[static_cast<std::size_t>(row)];
        results_->setItem(row, 0, new QTableWidgetItem(QString::number(d.slot)));
        results_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(d.address)));
        results_->setItem(row, 2, new QTableWidgetItem(d.result));
    }
}

// Works during a round too, as devices_ holds only devices whose turn has ended.
void FleetDialog::show_device(int row)
{
    if (row < 0 || row >= static_cast<int>(devices_.size()))
        return;
    const Device& d = devices_[static_cast<std::size_t>(row)];
    // Nothing to compare: the device was read to a file, or its read brought no usable result. The
    // result text is shown instead, and a table left from another device is hidden.
    if (!d.found) {
        differences_->hide();
        summary_->setText(QStringLiteral("スロット %1: %2").arg(d.slot).arg(d.result));
        return;
    }
    differences_->show_differences(*d.found);
    differences_->setVisible(!d.found->empty());
    summary_->setText(
        d.found->empty()
            ? QStringLiteral("スロット %1: プログラムの設定と同じです。").arg(d.slot)
            : QStringLiteral("スロット %1: %2 項目が異なります。").arg(d.slot).arg(d.found->size()));
}
