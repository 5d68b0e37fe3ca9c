// The main window: a small fixed frame with the menu bar, the toolbar of nine colour-coded
// buttons and the status bar with the date, the time, where commands go (the link) and the
// settings file (with a mark for unsaved changes). Every menu item or button opens one modal
// dialog or runs one File command; the File items have the usual shortcuts, and
// "最近使ったファイル" reopens one of the last files. Its 100 ms timer runs the reply time-out
// of the serial link, the clock and the link and file parts. Ten right-clicks in the window's top-left corner open the
// maintenance dialog (reading the settings back from the device).
#pragma once

#include <map>
#include <memory>

#include <QMainWindow>
#include <QTimer>

class Application;
class QAction;
class QLabel;
class QMenu;
class QToolBar;

class TraceWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kTimerPeriodMs = 100;
    // How long the status bar shows an acknowledgement when its box is off.
    static constexpr int kCompletionNoticeMs = 5000;
    static constexpr int kCornerSize = 20;
    static constexpr int kCornerClicksToOpen = 10;

    explicit MainWindow(Application& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs the command of a menu item or toolbar button.
    void run_command(int id);

    // The title by client_server: "TQZ-470N Client Program" or "TQZ-470N Server Program".
    void update_title();

    // Greys or enables the interface-dependent items (done whenever a menu opens).
    void update_menu_enabling();

    QAction* action(int id) const;
    QToolBar* toolbar() const { return toolbar_; }
    QLabel* date_label() const { return date_; }
    QLabel* time_label() const { return time_; }
    QLabel* link_label() const { return link_; }
    QLabel* file_label() const { return file_; }
    QMenu* recent_menu() const { return recent_; }
    const QTimer& timer() const { return timer_; }

    // The timer's work: the link's reply time-out, then the clock and the link and file
    // parts of the status bar.
    void tick();

    // "情報" → "通信ログ": the trace window, made on first use, shown and raised.
    void show_trace_window();
    TraceWindow* trace_window() const { return trace_window_.get(); }

signals:
    // The exit was accepted: the program ends.
    void exit_accepted();
    // A command ran (for the commands whose dialogs are not built yet, nothing else happens).
    void command_run(int id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* add_item(QMenu* menu, int id, const QString& text);
    void add_completion_item(QMenu* menu);
    void build_menus();
    void build_toolbar();
    void build_status_bar();
    void update_clock();
    void update_status();
    void fill_recent_menu();
    void fix_size();

    Application& app_;
    std::map<int, QAction*> actions_;
    QToolBar* toolbar_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* link_ = nullptr;
    QLabel* file_ = nullptr;
    QMenu* recent_ = nullptr;
    QTimer timer_;
    std::unique_ptr<TraceWindow> trace_window_;
};
