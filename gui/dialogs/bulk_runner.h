// A dialog's bulk run: one step of a tqz::BulkRunPlan per timer tick (each through the guard),
// the progress group that follows it (bar, percentage box, "中止"), the operator's abort, and
// the outcome of the run that ended last as the main window's status bar shows it. The dialog
// owns its runner; the runner tells it through its hooks when Close is to be enabled or
// disabled, after each step, and when the run finished or stopped.
#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "core/link/bulk_run.h"
#include "core/link/session.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class ReentrancyGuard;

class BulkRunner : public QObject {
    Q_OBJECT
public:
    // What the dialog does at the run's turns. Every hook is optional.
    struct Hooks {
        std::function<void(bool enabled)> close_enabled;  // disabled while a run goes on
        std::function<void(int step)> step_done;          // after a tick that left the run going
        std::function<void()> finished;                   // every step done
        std::function<void(int last_step)> stopped;       // an error or the operator stopped it
        std::function<void()> abort_pressed;              // the "中止" button; abort() when unset
    };

    // `dialog` is the dialog the run belongs to: the status bar shown is its main window's.
    // `run_name` is what the outcome names (the dialog's template caption).
    BulkRunner(tqz::Session& session, ReentrancyGuard& guard, QString run_name, QWidget* dialog, Hooks hooks);

    bool running() const { return timer_.isActive(); }
    // Every later run ticks every `period_ms` instead of the period start() is given; 0 goes
    // back to that period.
    void override_period(int period_ms) { period_override_ms_ = period_ms; }

    // The progress group: the bar, the percentage box and "％" (or the bar alone), then "中止".
    enum class Percent { shown, none };
    QWidget* make_progress_group(QWidget* parent, Percent percent = Percent::shown);
    QProgressBar* progress_bar() const { return progress_; }
    QLineEdit* percent_box() const { return percent_; }
    QPushButton* abort_button() const { return abort_; }

    // start_bulk_run with the confirmation and the link check asked for; on `started` Close is
    // disabled, 中止 enabled and the run ticks every `period_ms`. Every run stops at the first
    // "No Connect", as at an error reply. A plan that reads from the device is refused first,
    // with its warning, on the RS-485 broadcast address (`declined`).
    tqz::BulkStart start(tqz::BulkRunPlan plan, int period_ms, bool confirm, bool check_link);
    // The operator stops the run: it ends, as a stopped run, once the reply it waits for has
    // come or timed out.
    void abort();
    // The dialog ends: a run that still goes on ends with it, so that later runs can start.
    void end_with_dialog();

    // Whether the run that ended last was stopped by the operator.
    bool aborted() const { return aborted_; }
    // How the last run ended: "全項目の設定: 完了 (310 ステップ, 93 秒)", "…: ステップ 151 で
    // 停止 (E3)", "…: ステップ 20 で中止".
    QString outcome() const { return outcome_; }
    // Replaces the outcome and shows it in the main window's status bar for 10 s.
    void set_outcome(const QString& text);

private:
    void tick();
    void end(tqz::BulkTickStatus status);
    void show_outcome(tqz::BulkTickStatus status);
    tqz::LinkState& link() const { return session_.link; }

    tqz::Session& session_;
    ReentrancyGuard& guard_;
    QString run_name_;
    QWidget* dialog_;
    Hooks hooks_;
    QTimer timer_;
    QProgressBar* progress_ = nullptr;
    QLineEdit* percent_ = nullptr;
    QPushButton* abort_ = nullptr;
    tqz::BulkRunPlan plan_;
    int last_step_ = 0;
    int period_override_ms_ = 0;
    bool abort_requested_ = false;
    bool aborted_ = false;
    std::chrono::steady_clock::time_point started_{};
    QString outcome_;
};
