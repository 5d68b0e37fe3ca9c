#include "gui/dialogs/device/read_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/fast_choice.h"
#include "core/link/bulk_steps.h"
#include "core/link/prompter.h"

ReadSettingsDialog::ReadSettingsDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("設定項目の読み込み"), Replies::dispatched, parent)
{
    fast_ = make_fast_check_box(this, context.preferences);  // before 読み込み, as Tab reaches it
    auto* start = make_button(QStringLiteral("read"), QStringLiteral("読み込み"), this);
    connect(start, &QPushButton::clicked, this, [this] {
        // "高速": the next read goes once the reply of the one before has been handled.
        tqz::BulkRunPlan plan = tqz::read_all_plan();
        plan.paced_by_replies = tqz::paces_by_replies(link(), fast_->isChecked());
        if (bulk_running())
            return;
        scratch_ = std::make_unique<ScratchImage>(image(), ScratchImage::Start::copy);
        if (start_bulk(std::move(plan),
                       tqz::bulk_period_ms(link(), tqz::kReadAllPeriodMs, fast_->isChecked()), true,
                       true) != tqz::BulkStart::started)
            scratch_.reset();  // the program's settings back, untouched
    });

    auto* row = new QHBoxLayout;
    row->addWidget(make_slave_address_group(false), 1);
    row->addWidget(fast_, 0, Qt::AlignBottom);
    row->addWidget(start, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(make_progress_group(this));
    layout->addWidget(make_close_button(this), 0, Qt::AlignRight);  // id 1 is not handled

    progress_bar()->setRange(0, tqz::kReadAllSteps);
    reset_corner_clicks();
    apply_client_title(QStringLiteral("設定項目の読み込み"));
}

void ReadSettingsDialog::bulk_finished()
{
    if (scratch_) {
        std::unique_ptr<tqz::ConfigImage> read = scratch_->restore();
        scratch_.reset();
        image() = std::move(*read);
    }
    // What the device holds is in no file yet: New, Open and exit ask before it is lost.
    context().mark_unsaved();
    done(2);
}

void ReadSettingsDialog::bulk_stopped(int last_step)
{
    scratch_.reset();  // the program's settings back, as they were before the run
    const std::string how = bulk_aborted() ? "中止しました" : "停止しました";
    tqz::show_warning(session().prompter,
                      "設定項目の読み込みをステップ " + std::to_string(last_step) + " で" + how +
                          "。\n読み込んだ値は取り込んでいません（プログラムの設定は読み込み前のままです）。");
}
