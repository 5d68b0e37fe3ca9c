/*
 * Reads the connected devices one after the other and compares each with the program's settings.
 * start takes a list of slots, and next_device selects the current one, puts a scratch image in
 * place and begins a bulk read. The read ends in bulk_finished or bulk_stopped; both go through
 * device_ended, which records the result and queues next_device again. The round closes when
 * index_ passes the last slot, and the link's former selection is then put back.
 */
#include "dialogs/device/fleet_compare_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "link/bulk_steps.h"
#include "link/device_push.h"
#include "link/link_trace.h"

FleetCompareDialog::FleetCompareDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("全機器と比較"), Replies::dispatched, parent)
{
    start_ = make_button(QStringLiteral("compare_all"), QStringLiteral("全機器と比較"), this);
    fast_ = new QCheckBox(QStringLiteral("高速"), this);
    fast_->setObjectName(QStringLiteral("fast"));
    auto* row = new QHBoxLayout;
    row->addWidget(fast_);
    row->addStretch(1);
    row->addWidget(start_);

    results_ = new QTableWidget(0, 3, this);
    results_->setObjectName(QStringLiteral("results"));
    results_->setAccessibleName(QStringLiteral("機器ごとの相違"));
    results_->setHorizontalHeaderLabels(
        {QStringLiteral("スロット"), QStringLiteral("アドレス"), QStringLiteral("相違")});
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->verticalHeader()->setVisible(false);
    results_->horizontalHeader()->setStretchLastSection(true);
    results_->setToolTip(QStringLiteral("ダブルクリックで相違の内容を表示します"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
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

    progress_bar()->setRange(0, tqz::kReadAllSteps);
    connect(start_, &QPushButton::clicked, this, &FleetCompareDialog::start);
    connect(results_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { show_device(r); });
    // Judged once, when the dialog opens. The list of slots itself is taken anew at each start, so
    // devices that have come or gone since are accounted for there.
    start_->setEnabled(!tqz::connected_slots(link()).empty());
    summary_->setText(start_->isEnabled() ? QString() : QStringLiteral("接続している機器がありません"));
    reset_corner_clicks();
    apply_client_title(QStringLiteral("全機器と比較 "));
}

void FleetCompareDialog::start()
{
    // Both checks are needed: between two devices no bulk run is active, yet the round is still
    // going and next_device is waiting in the event queue.
    if (running_ || bulk_running())
        return;
    slots_ = tqz::connected_slots(link());
    if (slots_.empty() || !tqz::ask_confirm_not_auto_switching(session().prompter))
        return;
    running_ = true;
    index_ = 0;
    devices_.clear();
    // The round redirects the link to one device after another, so the user's own selection is
    // kept here until next_device restores it at the end.
    selected_before_ = link().select_number;
    connected_before_ = link().tcp_connected;
    differences_->hide();
    summary_->clear();
    show_results();
    next_device();
}

void FleetCompareDialog::next_device()
{
    if (index_ >= slots_.size()) {
        running_ = false;
        link().select_number = selected_before_;
        link().tcp_connected = connected_before_;
        std::size_t differing = 0;
        // A device that could not be read counts like a differing one. With one equal device, one
        // with four differences and one stopped, the summary reports 2.
        for (const Device& device : devices_)
            differing += !device.found || !device.found->empty() ? 1 : 0;
        summary_->setText(
            differing == 0
                ? QStringLiteral("全機器がプログラムの設定と同じです。")
                : QStringLiteral("%1 台がプログラムの設定と異なるか、読み込めませんでした。").arg(differing));
        return;
    }
    // Each device in turn is the selected one, connected as it is (it holds a slot).
    const int slot = slots_[index_];
    link().select_number = slot;
    link().tcp_connected = 1;
    // Has to be in place before the run starts, since the replies are stored in the image and
    // would otherwise overwrite the program's settings.
    scratch_ = std::make_unique<ScratchImage>(image());
    tqz::BulkRunPlan plan = tqz::read_all_plan();
    plan.paced_by_replies = tqz::paces_by_replies(link(), fast_->isChecked());
    plan.waits_for_last_reply = true;  // the scratch image must hold the last reply too
    const int period = tqz::bulk_period_ms(link(), tqz::kReadAllPeriodMs, fast_->isChecked());
    // A run that did not start calls for its own ending: the scratch image is dropped first, then
    // the device is recorded as failed and the round moves on.
    if (start_bulk(std::move(plan), period, false, true) != tqz::BulkStart::started) {
        scratch_.reset();
        device_ended(std::nullopt, QStringLiteral("開始できませんでした"));
    }
}

void FleetCompareDialog::bulk_finished()
{
    if (!scratch_)
        return;
    // The order matters: restore() hands over what was read and puts the program's settings back,
    // so image() in the comparison below is the program's side again.
    const std::unique_ptr<tqz::ConfigImage> device = scratch_->restore();
    scratch_.reset();
    device_ended(tqz::compare_settings(image(), *device, tqz::ComparedSettings::read_back), {});
}

void FleetCompareDialog::bulk_stopped(int last_step)
{
    scratch_.reset();  // restores the program's image
    // Without a round there is no current device to record; dropping the scratch image above is
    // then the whole work.
    if (!running_)
        return;
    QString where = QStringLiteral("ステップ %1 で停止").arg(last_step);
    std::string reply = link().last_reply;
    // Line ends are stripped so that the text stays on one table line. A reply starting with "GO"
    // is an acknowledgement and explains no stop, so it is left out. The cut to 40 bytes comes
    // before escaping, which keeps an escape sequence from being split.
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    if (!reply.empty() && !reply.starts_with("GO"))
        where += QStringLiteral(": ") + QString::fromStdString(tqz::escape_trace_bytes(reply.substr(0, 40)));
    device_ended(std::nullopt, where);
}

// The common end of a device, read or not. It must run once per device, because it advances
// index_; an empty `found` marks a failed read, with the reason in `stopped_at`.
void FleetCompareDialog::device_ended(std::optional<std::vector<tqz::SettingDifference>> found,
                                      const QString& stopped_at)
{
    const int slot = slots_[index_];
    devices_.push_back({slot, tqz::client_peer_text(link().clients[static_cast<std::size_t>(slot)]),
                        std::move(found), stopped_at});
    show_results();
    ++index_;
    // The next device starts from the event loop, after the callbacks of the finished run have
    // returned, and not nested inside them. With the dialog as receiver, the call is dropped if
    // the dialog is destroyed first.
    QTimer::singleShot(0, this, &FleetCompareDialog::next_device);
}

// Rebuilds the table from devices_, so row n is devices_[n]; show_device depends on this match.
void FleetCompareDialog::show_results()
{
    results_->setRowCount(static_cast<int>(devices_.size()));
    for (int row = 0; row < results_->rowCount(); ++row) {
        const Device& d = devices_[static_cast<std::size_t>(row)];
        results_->setItem(row, 0, new QTableWidgetItem(QString::number(d.slot)));
        results_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(d.address)));
        results_->setItem(
            row, 2,
            new QTableWidgetItem(d.found ? QStringLiteral("%1 項目").arg(d.found->size()) : d.stopped_at));
    }
}

void FleetCompareDialog::show_device(int row)
{
    if (row < 0 || row >= static_cast<int>(devices_.size()))
        return;
    const Device& d = devices_[static_cast<std::size_t>(row)];
    // A device without a result has no differences to list, so the reason it stopped goes to the
    // summary line and the table of an earlier device is hidden.
    if (!d.found) {
        differences_->hide();
        summary_->setText(QStringLiteral("スロット %1: %2").arg(d.slot).arg(d.stopped_at));
        return;
    }
    differences_->show_differences(*d.found);
    // With an empty list the table is hidden and the summary alone says that the settings are
    // equal.
    differences_->setVisible(!d.found->empty());
    summary_->setText(
        d.found->empty()
            ? QStringLiteral("スロット %1: プログラムの設定と同じです。").arg(d.slot)
            : QStringLiteral("スロット %1: %2 項目が異なります。").arg(d.slot).arg(d.found->size()));
}
