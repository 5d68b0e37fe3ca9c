#include "gui/dialogs/bulk_runner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "core/link/command_link.h"
#include "core/model/escaped_text.h"
#include "gui/link/reentrancy_guard.h"

BulkRunner::BulkRunner(tqz::Session& session, ReentrancyGuard& guard, QString run_name, QWidget* dialog,
                       Hooks hooks)
    : session_(session), guard_(guard), run_name_(std::move(run_name)), dialog_(dialog),
      hooks_(std::move(hooks))
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &BulkRunner::tick);
}

QWidget* BulkRunner::make_progress_group(QWidget* parent, Percent percent)
{
    auto* group = new QWidget(parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(group);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("進行状況"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    layout->addWidget(progress_, 1);
    abort_ = new QPushButton(QStringLiteral("中止"), group);
    abort_->setObjectName(QStringLiteral("abort"));
    abort_->setAutoDefault(false);  // as every button of the dialogs: Enter presses only the default
    abort_->setEnabled(false);
    connect(abort_, &QPushButton::clicked, this, [this] {
        if (hooks_.abort_pressed)
            hooks_.abort_pressed();
        else
            abort();
    });
    if (percent == Percent::none) {
        layout->addWidget(abort_);
        return group;
    }
    percent_ = new QLineEdit(group);
    percent_->setObjectName(QStringLiteral("percent"));
    percent_->setAccessibleName(QStringLiteral("％"));
    percent_->setReadOnly(true);
    percent_->setAlignment(Qt::AlignCenter);
    percent_->setFixedWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    layout->addWidget(percent_);
    layout->addWidget(new QLabel(QStringLiteral("％"), group));
    layout->addWidget(abort_);
    return group;
}

tqz::BulkStart BulkRunner::start(tqz::BulkRunPlan plan, int period_ms, bool confirm, bool check_link)
{
    tqz::BulkStart result = tqz::BulkStart::busy;
    guard_.run_if_free([&] {
        if (plan.reads_from_device && tqz::refuse_broadcast_read(session_))
            result = tqz::BulkStart::declined;
        else
            result = tqz::start_bulk_run(session_, confirm, check_link);
    });
    if (result != tqz::BulkStart::started)
        return result;
    plan_ = std::move(plan);
    last_step_ = 0;
    // A device that does not answer one step answers none of the next: one "No Connect" ends
    // the run, paced or fast, instead of a box every few steps.
    link().bulk_stops_at_no_answer = 1;
    abort_requested_ = false;
    aborted_ = false;
    started_ = std::chrono::steady_clock::now();
    if (abort_)
        abort_->setEnabled(true);
    if (progress_) {
        progress_->setRange(0, plan_.step_count);
        progress_->setValue(0);
    }
    if (hooks_.close_enabled)
        hooks_.close_enabled(false);
    // A fast run ticks every millisecond while it waits for replies; a coarse timer would
    // round that up to several.
    timer_.setTimerType(period_ms < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    timer_.start(period_override_ms_ > 0 ? period_override_ms_ : period_ms);
    return result;
}

void BulkRunner::tick()
{
    // A tick that comes while other link work (or the previous tick) still runs is skipped.
    guard_.run_if_free([this] {
        if (abort_requested_) {
            if (!tqz::abort_bulk_run(link()))
                return;  // the reply the run waits for comes (or times out) first
            aborted_ = true;
            end(tqz::BulkTickStatus::stopped);
            return;
        }
        const tqz::BulkTickResult tick = tqz::bulk_run_tick(session_, plan_);
        if (tick.step != 0)
            last_step_ = tick.step;
        if (percent_ && (tick.step != 0 || tick.progress_cleared))
            percent_->setText(QString::fromStdString(tick.percent_text));
        // The last step that still waits for its reply leaves the bar where the step before
        // put it, as a run that finishes in the tick of its last step does.
        const bool last_waits = tick.step == plan_.step_count && tick.status == tqz::BulkTickStatus::running;
        if (progress_ && tick.progress_cleared)
            progress_->setValue(0);
        else if (progress_ && tick.step != 0 && !last_waits)
            progress_->setValue(progress_->value() + 1);
        if (tick.status == tqz::BulkTickStatus::running) {
            if (hooks_.step_done)
                hooks_.step_done(tick.step);
            return;
        }
        end(tick.status);
    });
}

void BulkRunner::end(tqz::BulkTickStatus status)
{
    // Finished or stopped: the run is over. A stopped run leaves the dialog open with the
    // error shown by the link; a finished one may close it.
    timer_.stop();
    if (hooks_.close_enabled)
        hooks_.close_enabled(true);
    if (abort_)
        abort_->setEnabled(false);
    show_outcome(status);
    if (status == tqz::BulkTickStatus::finished) {
        if (hooks_.finished)
            hooks_.finished();
    } else if (hooks_.stopped) {
        hooks_.stopped(last_step_);
    }
}

void BulkRunner::show_outcome(tqz::BulkTickStatus status)
{
    if (status == tqz::BulkTickStatus::finished) {
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        const long long seconds =
            (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 500) / 1000;
        outcome_ =
            QStringLiteral("%1: 完了 (%2 ステップ, %3 秒)").arg(run_name_).arg(plan_.step_count).arg(seconds);
    } else if (aborted_) {
        outcome_ = QStringLiteral("%1: ステップ %2 で中止").arg(run_name_).arg(last_step_);
    } else {
        outcome_ = QStringLiteral("%1: ステップ %2 で停止").arg(run_name_).arg(last_step_);
        // The cause the link gave: "No Connect", "Answer が､きません", "E3", ...
        if (!link().last_failure.empty())
            outcome_ += QStringLiteral(" (%1)").arg(
                QString::fromStdString(tqz::escape_text(link().last_failure)));
    }
    set_outcome(outcome_);
}

void BulkRunner::set_outcome(const QString& text)
{
    outcome_ = text;
    // The main window's status bar, until the next command or for 10 s.
    for (QWidget* widget = dialog_ ? dialog_->parentWidget() : nullptr; widget;
         widget = widget->parentWidget()) {
        if (auto* main = qobject_cast<QMainWindow*>(widget)) {
            main->statusBar()->showMessage(outcome_, 10000);
            break;
        }
    }
}

void BulkRunner::abort()
{
    if (!running())
        return;
    abort_requested_ = true;
    if (abort_)
        abort_->setEnabled(false);  // taken: the run ends after the reply it waits for
}

void BulkRunner::end_with_dialog()
{
    if (!running())
        return;
    timer_.stop();
    link().bulk_busy = 0;
    link().bulk_stops_at_no_answer = 0;
}
