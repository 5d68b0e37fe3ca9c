// What every settings dialog shares. On opening a dialog takes the reply window (the TCP/IP
// reply notifications) and gives it back when it ends, fills its combos itself, selects the
// stored values, fills the slave-address combo and puts the selected TCP/IP client's address
// into its title. A change of a control is stored at once; a Set button builds one command
// with a core builder and hands it to tqz::send_command; the outcome is reported by the link,
// not by the dialog. Dialogs that transfer many settings run a bulk run through the dialog's
// BulkRunner (one step per timer tick, a progress bar and a percentage box), Close disabled
// until the run ends.
//
// A dialog sees the program only through its DialogContext. Most of a dialog is settings
// rows (make_choice_row, make_text_row): a titled group box with one control bound to a
// stored field and, usually, a "設定" button that sends through a core builder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include <QDialog>
#include <QStringList>

#include "gui/dialogs/bulk_runner.h"
#include "gui/dialogs/dialog_context.h"
#include "core/link/bulk_run.h"
#include "core/link/reply_dispatch.h"
#include "core/link/session.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Whether the dialog runs the TCP reply through the dispatch when notified. Dialogs that
    // never send (link dialogs, slave address) ignore the notification.
    enum class Replies { dispatched, ignored };

    // Whether a row's field is one the settings file keeps: an operator's change of it then
    // marks the data unsaved (DialogContext::mark_unsaved), so that exit, New and Open ask.
    // The file keeps the page data, schedule, alarm, remote, display and Ethernet options; not
    // the Ethernet addresses, the port, the device's MAC and version, the display page or the
    // slave address: their rows say not_in_file.
    enum class Kept { in_settings_file, not_in_file };

    // What a Set button sends: a core builder of the stored value (`std::string
    // builder(const tqz::ConfigImage&)`, sent with tqz::send_command), or a sender over the
    // session (`void sender(tqz::Session&)`, for builders that check the value first or
    // send more than one line). An empty one makes a row without a Set button.
    class SetCommand {
    public:
        SetCommand() = default;
        SetCommand(std::string (*builder)(const tqz::ConfigImage&));
        SetCommand(void (*sender)(tqz::Session&));
        template <class Sender, class = std::enable_if_t<std::is_invocable_v<Sender&, tqz::Session&>>>
        SetCommand(Sender sender) : send_(std::move(sender))
        {
        }

        explicit operator bool() const { return static_cast<bool>(send_); }
        void operator()(tqz::Session& session) const { send_(session); }

    private:
        std::function<void(tqz::Session&)> send_;
    };

    // The parts of a settings row, for the dialog to lay out and to reach later.
    struct SettingsRow {
        QGroupBox* box = nullptr;    // titled; holds the control and the Set button
        QComboBox* combo = nullptr;  // choice rows
        QLineEdit* edit = nullptr;   // text rows
        QPushButton* set = nullptr;  // null when the row has no Set command
    };

    ~SettingsDialog() override;

    // A reply line was dispatched while this dialog is the reply window (serial or TCP/IP);
    // dialogs that asked for something (a glyph) show what came.
    virtual void reply_dispatched(const tqz::DispatchResult& result) { (void)result; }

    bool takes_replies() const { return replies_ == Replies::dispatched; }
    bool bulk_running() const { return bulk_.running(); }
    // Every later bulk run of this dialog ticks every `period_ms` instead of the dialog's own
    // period; 0 goes back to the dialog's period. Tests keep their runs short with it.
    void override_bulk_period(int period_ms) { bulk_.override_period(period_ms); }
    // The progress group of a bulk dialog (null in the others).
    QProgressBar* progress_bar() const { return bulk_.progress_bar(); }
    QLineEdit* percent_box() const { return bulk_.percent_box(); }
    // The "中止" button of the progress group (null in dialogs without one): enabled while a
    // run goes on; the run ends after the reply it waits for (abort_bulk()).
    QPushButton* abort_button() const { return bulk_.abort_button(); }
    // The operator stops the run: it ends, as a stopped run, once the reply it waits for has
    // come or timed out. The close box does the same while a run goes on.
    virtual void abort_bulk();
    // How the last run ended, as the main window's status bar shows it for 10 s: "全項目の設定:
    // 完了 (310 ステップ, 93 秒)", "設定項目の読み込み: ステップ 151 で停止 (E3)", "…: ステップ
    // 20 で中止".
    QString bulk_outcome() const { return bulk_.outcome(); }

    // Ends the dialog and gives the reply window back to the dialog that had it before. A run
    // that still goes on (its last interval, when the dialog enabled Close for it) ends with
    // it, so that later runs can start.
    void done(int result) override;
    // Esc: ignored while Close is disabled for a bulk run, else the dialog ends (id 2).
    void reject() override;

    // The entries of the slave-address combo: "00".."31", then "Bloadcast" when asked for.
    static QStringList slave_address_entries(bool with_broadcast);

    // Puts `entries` into `combo` in index order and selects `selected`, or nothing when
    // `selected` is not an index of the new list. The combo's signals are blocked meanwhile,
    // so a refill never stores anything and never marks the data unsaved.
    static void refill(QComboBox* combo, const QStringList& entries, int selected);

protected:
    SettingsDialog(const DialogContext& context, const QString& template_caption, Replies replies,
                   QWidget* parent);

    const DialogContext& context() const { return context_; }
    tqz::Session& session() const { return context_.session; }
    tqz::LinkState& link() const { return context_.session.link; }
    tqz::ConfigImage& image() const { return context_.session.image; }

    // A settings row of a choice: a group box titled `title` holding a combo (object name
    // `name`, accessible name `title`) with `entries` in index order and `field` selected (no
    // selection when it is not an index), and, when `set` is given, a "設定" button (object
    // name "set_" + `name`) that sends `set` through the guard.
    //
    // Storing: a selection change stores the index in `field` at once (the operator's choice;
    // also a test's or an accessibility tool's setCurrentIndex). A change to another value of
    // a field the settings file keeps (`kept`) marks the data unsaved; putting back the value
    // the field already holds (a refresh after a read from the device) marks nothing. Lists
    // that change while the dialog is open (page lists that follow the page mode, lists that
    // grow and shrink) are filled again only with refill(), which stores nothing.
    SettingsRow make_choice_row(const QString& title, const QString& name, const QStringList& entries,
                                std::int32_t& field, SetCommand set = {}, Kept kept = Kept::in_settings_file);
    // A settings row of a text: an edit box limited to `max_length` characters showing
    // `field` (Shift-JIS bytes), storing every change of its text at once with the same
    // rule as choice rows (no check here: checks belong to the Set command).
    SettingsRow make_text_row(const QString& title, const QString& name, std::string& field, int max_length,
                              SetCommand set = {}, Kept kept = Kept::in_settings_file);

    // A group box titled `title` with `control` (stretched; a combo or edit box gets `title`
    // as its accessible name) and `button` (either may be null).
    QGroupBox* make_group(const QString& title, QWidget* control, QWidget* button);

    // A combo with `entries` in index order and `selected` chosen (no selection when out of
    // range); later selection changes go to `store`. Marks nothing: a dialog that stores a
    // settings-file field through it calls context().mark_unsaved() itself.
    static QComboBox* make_combo(const QString& name, const QStringList& entries, int selected,
                                 std::function<void(int)> store, QWidget* parent);
    static QPushButton* make_button(const QString& name, const QString& text, QWidget* parent);
    // The "設定" button of a row: sends `set` when pressed.
    QPushButton* make_set_button(const QString& name, SetCommand set);

    // Fills `combo` with the slave addresses. Enabled and selected at target_address only for
    // RS-485 over serial; otherwise disabled and without selection. A later selection stores
    // target_address.
    void fill_slave_address_combo(QComboBox* combo, bool with_broadcast);
    QComboBox* make_slave_address_combo(bool with_broadcast, QWidget* parent);
    // The group box "スレーブアドレス" holding that combo, as every device dialog shows it.
    QGroupBox* make_slave_address_group(bool with_broadcast);

    // With select_number not -1 the title becomes `title_text` followed by the address text of
    // that client table entry (nothing when it holds none); with -1 the template caption stays.
    void apply_client_title(const QString& title_text);

    // The hidden entry's click counter of the main window starts again.
    void reset_corner_clicks() { context_.reset_corner_clicks(); }

    // Writes one key of the preferences file; a write that fails is reported in a warning
    // box naming the reason ("環境設定を保存できません"). True when it took.
    bool write_preference(std::string_view key, int value);
    bool write_preference(std::string_view key, std::string_view value);

    // Set buttons: send one command now (through the guard: queued while other link work runs).
    // On a serial link whose port is not open nothing is sent and a warning says so at once
    // (refuse_closed_port); an unconnected TCP/IP link is refused at once by the send itself.
    void send(const std::string& command);
    void send_with(const std::function<void(tqz::Session&)>& sender);

    // The Close button (id 2). A bulk run disables it while it runs.
    QPushButton* make_close_button(QWidget* parent);

    // Bulk runs: the progress group (bar, percentage box and "％", or the bar alone, then
    // "中止") and the start.
    using Percent = BulkRunner::Percent;
    QWidget* make_progress_group(QWidget* parent, Percent percent = Percent::shown)
    {
        return bulk_.make_progress_group(parent, percent);
    }
    // start_bulk_run with the confirmation and the link check asked for; on `started` the
    // dialog disables Close, enables 中止 and ticks every `period_ms`. Every run stops at the
    // first "No Connect", as at an error reply. A plan that reads from the device is
    // refused first, with its warning, on the RS-485 broadcast address (`declined`).
    tqz::BulkStart start_bulk(tqz::BulkRunPlan plan, int period_ms, bool confirm, bool check_link)
    {
        return bulk_.start(std::move(plan), period_ms, confirm, check_link);
    }
    // After each tick that performed `step` and left the run going.
    virtual void bulk_step_done(int step) { (void)step; }
    // What the dialog does when its run finished, every step done (the progress bar is back
    // at 0 by then): the send-all and read-all dialogs close. A run stopped by an error never
    // comes here; the dialog stays open with Close enabled.
    virtual void bulk_finished() {}
    // What the dialog does when an error stopped its run (the error is shown by the link);
    // `last_step` is the last step the run performed, 0 when none.
    virtual void bulk_stopped(int last_step) { (void)last_step; }
    // Whether the run that ended last was stopped by the operator (中止, the close box).
    bool bulk_aborted() const { return bulk_.aborted(); }
    // Replaces what bulk_outcome() says (and the main window's status bar shows) of the last
    // run, for a dialog whose result is more than its run's: the file it wrote, where a run
    // before it stopped.
    void set_bulk_outcome(const QString& text) { bulk_.set_outcome(text); }

    // The close box: stops a bulk run that goes on (abort_bulk), the dialog stays; while other link work runs (a reply
    // wait), the close waits for it and comes afterwards.
    void closeEvent(QCloseEvent* event) override;
    // Enter on a focused button presses that button; in a field of a settings row it presses
    // that row's Set; elsewhere Enter presses the default button, when the dialog has one.
    void keyPressEvent(QKeyEvent* event) override;

    void set_close_enabled(bool enabled);

private:
    bool closing_blocked() const;
    void store_changed(Kept kept);
    bool refuse_closed_port();
    // The "設定" button of the settings row `field` belongs to, if any.
    QPushButton* row_set_button(QWidget* field) const;

    DialogContext context_;
    Replies replies_;
    QPushButton* close_ = nullptr;
    BulkRunner bulk_;  // names its runs by the template caption
};
