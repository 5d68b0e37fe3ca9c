// What every settings dialog shares. On opening a dialog becomes the receiver of the TCP/IP
// reply notifications, fills its combos itself, selects the stored values, fills the
// slave-address combo and puts the selected TCP/IP client's address into its title. A change
// of a control is stored at once; a Set button builds one command with a core builder and
// hands it to tqz::send_command; the outcome is reported by the link, not by the dialog.
// Dialogs that transfer many settings run a bulk run: one step per timer tick, a progress
// bar and a percentage box, Close disabled until the run ends.
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include "link/bulk_run.h"
#include "link/session.h"

class Application;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Whether the dialog runs the TCP reply through the dispatch when notified. Dialogs that
    // never send (link dialogs, slave address) ignore the notification.
    enum class Replies { dispatched, ignored };

    ~SettingsDialog() override;

    // The reply notification of the TCP/IP link: a reply waits in socket_rx.
    virtual void reply_notification();

    bool bulk_running() const { return bulk_timer_.isActive(); }
    // The progress group of a bulk dialog (null in the others).
    QProgressBar* progress_bar() const { return progress_; }
    QLineEdit* percent_box() const { return percent_; }

    // Esc and the close box: ignored while a bulk run goes on, else the dialog ends (id 2).
    void reject() override;

    // The entries of the slave-address combo: "00".."31", then "Bloadcast" when asked for.
    static QStringList slave_address_entries(bool with_broadcast);

protected:
    SettingsDialog(Application& app, const QString& template_caption, Replies replies,
                   QWidget* parent);

    Application& app() { return app_; }
    tqz::Session& session();
    tqz::LinkState& link();
    tqz::ConfigImage& image();

    // A combo with `entries` in index order and `selected` chosen (no selection when out of
    // range); later selection changes go to `store`.
    static QComboBox* make_combo(const QString& name, const QStringList& entries, int selected,
                                 std::function<void(int)> store, QWidget* parent);
    static QPushButton* make_button(const QString& name, const QString& text, QWidget* parent);

    // Fills `combo` with the slave addresses. Enabled and selected at target_address only for
    // RS-485 over serial; otherwise disabled and without selection. A later selection stores
    // target_address.
    void fill_slave_address_combo(QComboBox* combo, bool with_broadcast);
    QComboBox* make_slave_address_combo(bool with_broadcast, QWidget* parent);

    // With select_number not -1 the title becomes `title_text` followed by the address text of
    // that client table entry (nothing when it holds none); with -1 the template caption stays.
    void apply_client_title(const QString& title_text);

    // The hidden entry's click counter of the main window starts again.
    void reset_corner_clicks();

    // Set buttons: send one command now.
    void send(const std::string& command);
    void send_with(const std::function<void(tqz::Session&)>& sender);

    // The Close button (id 2). A bulk run disables it while it runs.
    QPushButton* make_close_button(QWidget* parent);

    // Bulk runs: the progress group (bar, percentage box and "％") and the start.
    QWidget* make_progress_group(QWidget* parent);
    // start_bulk_run with the confirmation and the link check asked for; on `started` the
    // dialog disables Close and ticks every `period_ms`.
    tqz::BulkStart start_bulk(tqz::BulkRunPlan plan, int period_ms, bool confirm, bool check_link);
    // What the dialog does when its run finished, every step done (the progress bar is back
    // at 0 by then): the send-all and read-all dialogs close. A run stopped by an error never
    // comes here; the dialog stays open with Close enabled.
    virtual void bulk_finished() {}

    void closeEvent(QCloseEvent* event) override;

private:
    void bulk_tick();
    void set_close_enabled(bool enabled);

    Application& app_;
    Replies replies_;
    QPushButton* close_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* percent_ = nullptr;
    QTimer bulk_timer_;
    tqz::BulkRunPlan bulk_plan_;
};
