/*
 * Reads all settings of the device into a scratch image and lists where they differ from the
 * program's. start() puts the scratch image in place and starts the run; bulk_finished() or
 * bulk_stopped() brings the program's image back before anything else is done. The values read
 * stay in device_, from which take_device_values() can copy them into the program.
 */
#include "gui/dialogs/device/compare_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/fast_choice.h"
#include "gui/dialogs/device/fleet_dialog.h"
#include "core/link/bulk_steps.h"

CompareDialog::CompareDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("機器と比較"), Replies::dispatched, parent)
{
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* compare = make_button(QStringLiteral("compare"), QStringLiteral("比較"), this);
    connect(compare, &QPushButton::clicked, this, &CompareDialog::start);
    top->addWidget(compare);
    fast_ = make_fast_check_box(this, context.preferences);
    top->addWidget(fast_);
    top->addWidget(make_slave_address_group(false));
    top->addWidget(make_progress_group(this), 1);
    layout->addLayout(top);

    summary_ = new QLabel(QStringLiteral("「比較」で機器の設定を読み込み、プログラムの設定と比べます。"),
                          this);
    summary_->setObjectName(QStringLiteral("summary"));
    layout->addWidget(summary_);

    table_ = new DifferenceTable(this);
    table_->setMinimumSize(640, 320);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    take_ = make_button(QStringLiteral("take_device_values"), QStringLiteral("機器の値を取り込む"), this);
    take_->setEnabled(false);
    connect(take_, &QPushButton::clicked, this, &CompareDialog::take_device_values);
    bottom->addWidget(take_);
    // The role is looked at once, while the dialog is built; a later change of role does not add
    // or remove the button.
    if (tqz::is_tcp(link()) && tqz::is_server(link())) {  // every connected device, one table
        auto* fleet = make_button(QStringLiteral("all_devices"), QStringLiteral("全機器から読み込み／比較…"),
                                  this);
        // The constructor's parameter hides the member function context(), hence this->; the
        // lambda captures only the dialog, not that parameter. During a run the click does
        // nothing, as the scratch image then stands in for the program's.
        connect(fleet, &QPushButton::clicked, this, [this] {
            if (!bulk_running())
                FleetDialog(this->context(), this).exec();
        });
        bottom->addWidget(fleet);
    }
    bottom->addStretch(1);
    bottom->addWidget(make_close_button(this));
    layout->addLayout(bottom);

    apply_client_title(QStringLiteral("機器と比較 "));
}

// Covers a dialog destroyed while its run still has the scratch image in place; otherwise there is
// nothing to restore.
CompareDialog::~CompareDialog()
{
    restore_program_image();
}

void CompareDialog::start()
{
    if (bulk_running())
        return;
    // The scratch image must be in place before the run starts, because the replies are stored in
    // the session's image and would otherwise overwrite the program's settings.
    scratch_ = std::make_unique<ScratchImage>(image());
    tqz::BulkRunPlan plan = tqz::read_all_plan();
    const bool fast = fast_->isChecked();
    // Set before the plan is moved into start_bulk(); the pacing and the period both follow the
    // same reading of the check box.
    plan.paced_by_replies = tqz::paces_by_replies(link(), fast);
    const int period = tqz::bulk_period_ms(link(), tqz::kReadAllPeriodMs, fast);
    if (start_bulk(std::move(plan), period, true, true) != tqz::BulkStart::started) {
        scratch_.reset();  // the program's image back; the last comparison stays as it was
        return;
    }
    // Done only once the run has started, so a refused start leaves the button as the last
    // comparison set it.
    take_->setEnabled(false);
    summary_->setText(QStringLiteral("機器の設定を読み込んでいます…"));
}

void CompareDialog::restore_program_image()
{
    // Makes a second call harmless: the destructor runs this again after a run that has already
    // ended, and device_ must not be replaced then.
    if (!scratch_)
        return;
    device_ = scratch_->restore();
    scratch_.reset();
}

void CompareDialog::bulk_finished()
{
    // Must come first: until then image() is the scratch image and device_ still holds the
    // previous comparison's values, or none.
    restore_program_image();
    unread_ = link().failed_reads;
    differences_ = tqz::compare_settings(image(), *device_, tqz::ComparedSettings::read_back);
    show_differences();
}

void CompareDialog::bulk_stopped(int)
{
    restore_program_image();
    // The restore has just put a partly read image into device_; dropping it keeps
    // take_device_values() from copying it.
    device_.reset();
    differences_.clear();
    show_differences();
    summary_->setText(QStringLiteral("機器の設定を読み込めませんでした。"));
}

void CompareDialog::show_differences()
{
    table_->show_differences(differences_);
    // Values that were not read are no device values: nothing is taken from such a read.
    take_->setEnabled(device_ && !differences_.empty() && unread_ == 0);
    // Without device values the table is empty and the button off; the summary is left to the
    // caller, so bulk_stopped() sets its text after this call.
    if (!device_)
        return;
    if (unread_ > 0) {
        // With 3 unread and 5 differing settings the text is "3 項目を読めませんでした。5 項目が異なります。"; with no
        // difference only the first sentence stands, never that both are the same.
        QString text = QStringLiteral("%1 項目を読めませんでした。").arg(unread_);
        if (!differences_.empty())
            text += QStringLiteral("%1 項目が異なります。").arg(differences_.size());
        summary_->setText(text);
        return;
    }
    summary_->setText(differences_.empty()
                          ? QStringLiteral("プログラムと機器の設定は同じです。")
                          : QStringLiteral("%1 項目が異なります。").arg(differences_.size()));
}

void CompareDialog::take_device_values()
{
    if (!device_ || bulk_running())
        return;
    tqz::take_settings(image(), *device_, tqz::ComparedSettings::read_back);
    context().mark_unsaved();
    // Compared again rather than just cleared, so the table shows what still differs after the
    // copy, and the button goes off when nothing does.
    differences_ = tqz::compare_settings(image(), *device_, tqz::ComparedSettings::read_back);
    show_differences();
    // Set last, since show_differences() writes its own summary.
    summary_->setText(QStringLiteral("機器の値を取り込みました。"));
}
