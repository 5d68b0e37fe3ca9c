// The main window: its menu and toolbar, the enabling by interface, the status-bar clock,
// the 100 ms timer's announcements, the hidden entry, the commands that open dialogs, and
// the File menu with real files.
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "gui/app/app_images.h"
#include "gui/app/link_status.h"
#include "gui/app/command_ids.h"
#include "gui/app/dialog_commands.h"
#include "gui/app/main_window.h"
#include "core/glyphs/glyph_model.h"
#include "core/model/recent_files.h"
#include "core/model/settings_file.h"
#include "test_environment.h"
#include "gui/app/version_dialog.h"
#include "gui/link/trace_window.h"
#include <QListWidget>

// Starts the whole program once per test and drives its main window by command numbers, key
// presses, sent events and hand-set link or image fields. The scripted interface in env_ replaces
// file dialogs and message boxes: a test queues answers first, runs a command, then reads back the
// boxes and file dialogs that were recorded. Real modal dialogs block run_command, so a zero timer
// queued beforehand inspects and closes them from inside. What the window reports by its timer is
// polled for; the rest is compared at once. The metatype declaration lets LinkStatus be a column
// of a test table.
Q_DECLARE_METATYPE(LinkStatus)

namespace {

// A menu text without its mnemonic: "ﾌｧｲﾙ(&F)" is "ﾌｧｲﾙ".
QString plain(const QString& text)
{
    // The dot stands for one character of whatever kind, and nothing after the closing bracket is
    // touched, so a trailing "…" or "." stays in the result and has to appear in the expected
    // texts.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
    // QString::remove changes the string it is called on, so it works on a copy of the const
    // argument.
    return QString(text).remove(mnemonic);
}

// "menu/item#id" for every item, submenus as "menu/submenu/item#id", separators as "-".
QStringList menu_items(const QMenu* menu, const QString& path)
{
    // Depth first, in the order of the menu. A submenu adds its leaves but no entry of its own, so
    // an empty submenu leaves no trace in the list.
    QStringList items;
    for (QAction* action : menu->actions()) {
        // The order of the tests matters little for plain items, but a submenu must be caught
        // before the last branch, or it would be listed as an item. An item that was given no
        // number shows as "#0", because an empty QVariant converts to 0.
        if (action->isSeparator())
            items << path + QStringLiteral("/-");
        else if (action->menu())
            items << menu_items(action->menu(), path + QLatin1Char('/') + plain(action->text()));
        else
            items << QStringLiteral("%1/%2#%3").arg(path, plain(action->text())).arg(action->data().toInt());
    }
    return items;
}

// Looks a menu up by its text without the mnemonic, so a changed access key does not break the
// callers. An unknown title gives null; a caller that does not check it first would crash instead
// of failing.
QMenu* top_menu(MainWindow* window, const QString& title)
{
    for (QAction* action : window->menuBar()->actions()) {
        if (plain(action->text()) == title)
            return action->menu();
    }
    return nullptr;
}

// Runs `inspect` on the modal dialog that `command` opens, then closes it.
QString title_of_dialog_opened_by(MainWindow* window, int command,
                                  const std::function<void(QWidget*)>& inspect = {})
{
    QString title;
    // Queued before the command runs, because a modal dialog keeps run_command from returning. The
    // dialog's own event loop then fires this timer, at a moment when the dialog exists and is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Read while the dialog is still alive; after done() the command may destroy it. If no
        // dialog came up the title stays empty, which makes a comparison with an expected title
        // fail.
        title = modal->windowTitle();
        if (inspect)
            inspect(modal);
        // Ends the dialog's event loop, which lets run_command return. It runs after `inspect`, so
        // edits made there happen in an open dialog, and it presses no button of the dialog.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(2);
    });
    window->run_command(command);
    // The timer's lambda holds references to `title` and `inspect`. If it were still pending on
    // return, it would later write to locals that are gone.
    QCoreApplication::processEvents();  // a command that opened nothing: the check runs now
    return title;
}

}  // namespace

// Qt Test finds the private slots by itself and runs init() and cleanup() around each test, and
// around each row of a table, so no test sees another's state. A slot ending in "_data" is not a
// test: it fills the table for the slot of the same name without the ending.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each test destroys its main window. With Qt's default, closing the last visible window asks
    // the application to quit, which could end event loops that later tests in the same process
    // depend on.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void menu_bar_holds_every_item();
    void menus_have_mnemonics_and_f10_opens_the_bar();
    void toolbar_has_nine_colour_buttons();
    // Fills the rows for the next slot; Qt Test pairs the two by name, so renaming one means
    // renaming both.
    void menu_enabling_follows_the_interface_data();
    void menu_enabling_follows_the_interface();
    void window_shows_menu_toolbar_and_clock_whole();
    void timer_announces_an_acknowledgement();
    void acknowledgements_can_go_to_the_status_bar();
    void ten_right_clicks_in_the_corner_open_the_maintenance_entry();
    void commands_open_their_dialogs_data();
    void commands_open_their_dialogs();
    void every_toolbar_button_has_a_dialog();
    void a_dialog_edit_makes_new_ask_first();
    void a_short_settings_file_opens_with_a_warning();
    void opening_and_closing_a_dialog_marks_nothing();
    void new_resets_the_device_settings_and_keeps_the_link();
    void save_that_fails_or_is_cancelled_keeps_new_from_discarding();
    void unsaved_glyphs_make_new_and_exit_ask_and_new_forgets_the_list_files();
    void client_server_dialog_retitles_the_window();
    void version_box();
    void trace_window_shows_saves_and_clears_the_trace();
    void window_icon_has_every_installed_size();
    void protocol_opens_the_ethernet_settings_on_serial_only();
    void file_menu_saves_and_opens();
    void file_menu_refusals();
    void status_texts_data();
    void status_texts();
    void status_bar_follows_the_file_and_the_link();
    void file_items_have_the_usual_shortcuts();
    void recent_files_reopen_the_last_files();
    void save_as_adds_the_suffix_by_the_file_name_and_asks_before_replacing();

private:
    // Declared before app_, and members are destroyed in reverse, so even without cleanup() the
    // application goes before the environment it was started from.
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<Application> app_;
    // Borrowed from app_, not owned. It dangles as soon as app_ is reset, so a test that restarts
    // the application has to fetch it again.
    MainWindow* window_ = nullptr;
};

void MainWindowTest::init()
{
    // The interface is chosen before the start because the application reads it while starting.
    // The tests build on that: unless they change the link themselves, they run on TCP/IP.
    env_ = std::make_unique<TestEnvironment>();
    env_->use_tcp();
    app_ = env_->start_application();
    // A failed check leaves init() at once, and Qt Test then skips the test itself, so window_ is
    // not used when the start failed.
    QVERIFY(app_);
    window_ = app_->main_window();
}

void MainWindowTest::cleanup()
{
    // Application first: the tests see it use the environment's recording interface and folder,
    // which therefore have to outlive it.
    app_.reset();
    env_.reset();
}

void MainWindowTest::menu_bar_holds_every_item()
{
    // One flat list for the whole bar, so that a single comparison covers texts, numbers, order
    // and separators together.
    QStringList items;
    for (QAction* action : window_->menuBar()->actions())
        items << menu_items(action->menu(), plain(action->text()));
    // Some titles hold a slash themselves, such as "TCP/IPの設定", so the number of slashes does not
    // tell the depth. The recent-files submenu is missing here because it has no entries yet. The
    // completion item ends in "#0": it has no command number and is found by its object name
    // elsewhere.
    const QStringList expected{"ﾌｧｲﾙ/新規作成#32775",
                               "ﾌｧｲﾙ/開く#32776",
                               "ﾌｧｲﾙ/上書き保存#32777",
                               "ﾌｧｲﾙ/名前を付けて保存#32778",
                               "ﾌｧｲﾙ/-",
                               "ﾌｧｲﾙ/エクスポート…#33001",
                               "ﾌｧｲﾙ/インポート…#33002",
                               "ﾌｧｲﾙ/-",
                               "ﾌｧｲﾙ/ｱﾌﾟﾘｹｰｼｮﾝの終了#121",
                               "設定/日付，時刻#32780",
                               "設定/タイトル#32781",
                               "設定/タイトル表示位置#32782",
                               "設定/自動切換え#32783",
                               "設定/スケジュール#32787",
                               "設定/アラーム#32788",
                               "設定/リモート#32789",
                               "設定/その他#32790",
                               "設定/表示ページ#32802",
                               "設定/-",
                               "設定/外字挿入#32794",
                               "設定/外字一覧/外字小文字#32807",
                               "設定/外字一覧/外字中文字#32806",
                               "設定/外字一覧/外字大文字#32805",
                               "設定/-",
                               "設定/全項目の設定#32791",
                               "設定/機器と比較#32820",
                               "設定/機器のスレーブアドレス#32792",
                               "設定/メンテナンス/設定項目の読み込み#32804",
                               "設定/-",
                               "設定/設定の完了を毎回表示する#0",
                               "インターフェイス/インターフェイスの設定#32798",
                               "インターフェイス/RS-232C/485の設定#32799",
                               "インターフェイス/クライアント/サーバー#32803",
                               "インターフェイス/TCP/IPの設定#32800",
                               "プロトコル/プロトコルの設定#32801",
                               "情報/TQZ470NRV のﾊﾞｰｼﾞｮﾝ情報.#120",
                               "情報/外字について#32808",
                               "情報/通信ログ#32821"};
    // An item that is added, moved, renamed or renumbered fails here, so a change to the menus has
    // to be made in this list too.
    QCOMPARE(items, expected);
}

// "ﾌｧｲﾙ(&F)": every menu has a mnemonic of its own, and every item one that no other item of
// its menu has; F10 opens the menu bar at its first menu.
void MainWindowTest::menus_have_mnemonics_and_f10_opens_the_bar()
{
    // Needs text without "&", then one capital letter in "(&X)", then at most one "." or "…".
    // "ﾌｧｲﾙ(&F)" captures F; a lower-case key, a second "&" or text after the bracket does not
    // match.
    static const QRegularExpression mnemonic(QStringLiteral("^[^&]+\\(&([A-Z])\\)(?:[.]|…)?$"));
    // A std::function rather than auto, because the lambda calls itself for submenus and needs a
    // name that is already declared.
    const std::function<void(const QList<QAction*>&, const QString&)> check =
        [&](const QList<QAction*>& items, const QString& where) {
            // A new set for each menu level: a letter may come back in another menu or submenu,
            // but not beside its twin in the same one.
            QSet<QChar> keys;
            for (QAction* item : items) {
                // A separator has no text and would fail the pattern.
                if (item->isSeparator())
                    continue;
                const QRegularExpressionMatch match = mnemonic.match(item->text());
                // Inside a lambda a failed QVERIFY2 leaves the lambda, not the test. The failure
                // is still recorded, and the caller goes on with its next item. The message gives
                // the path to the item at fault.
                QVERIFY2(match.hasMatch(), qPrintable(where + QLatin1Char('/') + item->text()));
                const QChar key = match.captured(1).at(0);
                // Asked before the insert below; the other way round each key would find itself.
                QVERIFY2(!keys.contains(key), qPrintable(where + QLatin1Char('/') + item->text()));
                keys.insert(key);
                // The recent-files submenu is not entered: its entries read "&1 path" and so on,
                // with a digit in front, which the pattern would refuse. Its own title is still
                // checked like the others.
                if (item->menu() && item->menu() != window_->recent_menu())
                    check(item->menu()->actions(), where + QLatin1Char('/') + item->text());
            }
        };
    check(window_->menuBar()->actions(), QString());
    QVERIFY(top_menu(window_, QStringLiteral("ﾌｧｲﾙ")));
    QCOMPARE(window_->menuBar()->actions().first()->text(), QStringLiteral("ﾌｧｲﾙ(&F)"));

    // F10 goes to the window only if it is the active one, so the test waits for the activation
    // before it sends the key.
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    QTest::keyClick(window_, Qt::Key_F10);
    // Polled, because the popup may appear some events after the key press.
    QTRY_COMPARE(QApplication::activePopupWidget(), top_menu(window_, QStringLiteral("ﾌｧｲﾙ")));
    QCOMPARE(window_->menuBar()->activeAction(), window_->menuBar()->actions().first());
    // An open popup grabs mouse and keyboard, so it is closed before the test ends.
    QApplication::activePopupWidget()->close();
}

void MainWindowTest::toolbar_has_nine_colour_buttons()
{
    const QList<QAction*> buttons = window_->toolbar()->actions();
    struct Expected {
        int id;
        QString tooltip;
        QColor colour;
    };
    // In toolbar order, since the loop compares by position: the first button must be 501, the
    // last 509. The tooltips are the buttons' own texts and differ from some dialog titles, as
    // with 501.
    const std::vector<Expected> expected{{501, "日付，時刻の設定", Qt::yellow},
                                         {502, "タイトルの設定", Qt::cyan},
                                         {503, "タイトル表示位置の設定", Qt::magenta},
                                         {504, "自動切換えの設定", Qt::black},
                                         {505, "スケジュールの設定", QColor(0x80, 0x00, 0x80)},
                                         {506, "アラームの設定", Qt::red},
                                         {507, "リモートの設定", Qt::green},
                                         {508, "その他の設定", Qt::blue},
                                         {509, "表示ページの設定", QColor(0x80, 0x00, 0x00)}};
    // Besides counting, this protects the loop: on a mismatch the test ends here, before
    // buttons[i] could run past the end.
    QCOMPARE(static_cast<std::size_t>(buttons.size()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QAction* button = buttons[static_cast<qsizetype>(i)];
        QCOMPARE(button->data().toInt(), expected[i].id);
        QCOMPARE(button->toolTip(), expected[i].tooltip);
        QVERIFY(button->isEnabled());
        // QIcon::pixmap may return an image smaller than asked for, which is why the size is
        // compared before pixels are read by position.
        const QImage image = button->icon().pixmap(kToolbarImageWidth, kToolbarImageHeight).toImage();
        QCOMPARE(image.size(), QSize(kToolbarImageWidth, kToolbarImageHeight));
        // The centre shows the fill colour and the corner below shows the frame, so an image
        // filled right to its edge would fail on the second check.
        QCOMPARE(image.pixelColor(kToolbarImageWidth / 2, kToolbarImageHeight / 2), expected[i].colour);
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));  // the one-pixel frame
    }
    // Plain numbers instead of the constants used above, so this check does not move along when
    // those are changed.
    QCOMPARE(window_->toolbar()->iconSize(), QSize(59, 20));
}

void MainWindowTest::menu_enabling_follows_the_interface_data()
{
    // The two inputs are written straight into the link state; the list holds the expected state
    // of five items in the order of `ids` in the test.
    QTest::addColumn<int>("interface");
    QTest::addColumn<int>("rs_control");
    QTest::addColumn<QList<bool>>("enabled");  // 32799, 32803, 32800, 32792, 32801
    // rs_control is 1 here as well, yet the slave address stays disabled: it needs the serial
    // interface and RS-485 together, as the next row shows.
    QTest::newRow("TCP/IP") << 1 << 1 << QList<bool>{false, true, true, false, false};
    QTest::newRow("RS-485") << 0 << 1 << QList<bool>{true, false, false, true, true};
    QTest::newRow("RS-232C") << 0 << 0 << QList<bool>{true, false, false, false, true};
}

void MainWindowTest::menu_enabling_follows_the_interface()
{
    QFETCH(int, interface);
    QFETCH(int, rs_control);
    QFETCH(QList<bool>, enabled);
    // The stored choice changed (as the link dialogs do); the next opening of a menu follows.
    app_->link().interface_kind = interface;
    app_->link().rs_control = rs_control;
    QMenu* menu = top_menu(window_, QStringLiteral("インターフェイス"));
    QVERIFY(menu);
    // popup() returns without waiting, unlike exec(), and announces the menu before showing it,
    // which is what brings the items up to date. One menu is enough for all five items, though the
    // slave address and the protocol sit in other menus.
    menu->popup(QPoint(0, 0));
    menu->hide();
    // Same order as the flags in the table; a reordering here has to be made in each row as well.
    const QList<int> ids{command::kSerialPort, command::kClientServer, command::kTcpIp,
                         command::kSlaveAddress, command::kProtocol};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QAction* item = window_->action(ids[i]);
        QCOMPARE(item->isEnabled(), enabled[i]);
        // A greyed item says why in its tooltip; an enabled one has none of its own.
        const QString tip = item->toolTip();
        // Without a tooltip of its own, QAction returns its text. The menu texts end in a
        // half-width bracket or other characters, while a reason ends in a full-width "）" or "。",
        // so the last character tells the two apart.
        QCOMPARE(tip.endsWith(QChar(u'）')) || tip.endsWith(QChar(u'。')), !enabled[i]);
    }
    // The enabled item gives an empty string on both sides; with interface 1 the exact wording is
    // compared. It is the same sentence that the command shows in a box when run on TCP/IP.
    QCOMPARE(window_->action(command::kProtocol)->isEnabled()
                 ? QString()
                 : window_->action(command::kProtocol)->toolTip(),
             interface == 1 ? QStringLiteral("インターフェースをRS-232Cにしてください。") : QString());
    // These do not depend on the interface, so they must be enabled in all three rows.
    for (const int id : {32775, 32776, 32777, 32778, 121, 32780, 32791, 32798, 32804, 120, 32808})
        QVERIFY(window_->action(id)->isEnabled());
}

void MainWindowTest::window_shows_menu_toolbar_and_clock_whole()
{
    // Before the window is exposed the layouts may not have run, and the sizes and positions below
    // would mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    const int width = window_->width();
    // A bar wider than the window would fold its last entries behind an extension button, and the
    // fixed frame leaves the user no way to widen it.
    QVERIFY(window_->menuBar()->sizeHint().width() <= width);
    QVERIFY(window_->toolbar()->sizeHint().width() <= width);
    QVERIFY(window_->minimumSize() == window_->maximumSize());  // a fixed frame
    QVERIFY(window_->toolbar()->geometry().bottom() < window_->statusBar()->geometry().top());
    const QLabel* time = window_->time_label();
    QVERIFY(time->geometry().right() <= window_->statusBar()->width());
    QVERIFY(time->fontMetrics().horizontalAdvance(time->text()) <= time->contentsRect().width());
    // The parts side by side, each showing its text whole: date, time, link, file.
    const QLabel* parts[] = {window_->date_label(), time, window_->link_label(), window_->file_label()};
    // Measures each text in the label's own font against the room inside its margins, then checks
    // that the label stays within the status bar and does not run over its left neighbour. The
    // texts are those of this moment; longer ones are not covered.
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        QVERIFY2(parts[i]->fontMetrics().horizontalAdvance(parts[i]->text()) <=
                     parts[i]->contentsRect().width(),
                 qPrintable(parts[i]->text()));
        QVERIFY(parts[i]->geometry().right() <= window_->statusBar()->width());
        if (i > 0)
            QVERIFY(parts[i - 1]->geometry().right() <= parts[i]->x());
    }

    // Month and day are padded with a space, not a zero, so the width stays the same: "2024年 3月 7日
    // 木曜日" matches, "2024年03月07日" does not. Two spaces stand before the weekday.
    const QRegularExpression date(QStringLiteral("^\\d{4}年[ 1]\\d月[ 123]\\d日  [日月火水木金土]曜日$"));
    // The colons are full-width; an ASCII "12:34:56" would not match.
    const QRegularExpression clock(QStringLiteral("^\\d\\d：\\d\\d：\\d\\d$"));
    QVERIFY2(date.match(window_->date_label()->text()).hasMatch(), qPrintable(window_->date_label()->text()));
    QVERIFY2(clock.match(time->text()).hasMatch(), qPrintable(time->text()));
    QVERIFY(window_->timer().isActive());
    QCOMPARE(window_->timer().interval(), 100);
}

void MainWindowTest::timer_announces_an_acknowledgement()
{
    // Set by hand in place of a device's reply. The next tick of the window's timer sees it, shows
    // the box and clears the field.
    app_->link().ack_received = 1;
    QVERIFY(env_->ui->wait_for("Success"));
    QCOMPARE(app_->link().ack_received, 0);
    // Three ticks of 100 ms. A field that was not cleared, or was announced twice, would have
    // added more boxes by now.
    QTest::qWait(300);
    QCOMPARE(env_->ui->count("Success"), 1);
}

// "設定の完了を毎回表示する", kept in the preferences: off, an acknowledgement is a status-bar
// message; an error stays a box.
void MainWindowTest::acknowledgements_can_go_to_the_status_bar()
{
    // Found by object name because it carries no command number. It is checked on a first start,
    // when no preference has been stored.
    auto* item = window_->findChild<QAction*>(QStringLiteral("show_completion"));
    QVERIFY(item);
    QVERIFY(item->isCheckable());
    QVERIFY(item->isChecked());
    // Toggling alone stores the choice; nothing has to be saved or closed first, as the read from
    // the file right after shows.
    item->setChecked(false);
    QCOMPARE(tqz::read_preference(env_->preferences_file(), "show_completion"), std::string("0"));

    // The old application is destroyed before the new one starts, while env_ stays, so the same
    // preferences file is read again. From here until they are fetched anew, window_ and `item`
    // point to destroyed objects.
    app_.reset();  // the next start keeps it off
    app_ = env_->start_application();
    QVERIFY(app_);
    window_ = app_->main_window();
    item = window_->findChild<QAction*>(QStringLiteral("show_completion"));
    QVERIFY(item);
    QVERIFY(!item->isChecked());
    app_->link().ack_received = 1;
    // Polled for up to ten seconds, since the message appears on a timer tick and not on the
    // assignment. The next line shows that no box came with it.
    QTRY_COMPARE_WITH_TIMEOUT(window_->statusBar()->currentMessage(), QStringLiteral("Success"), 10000);
    QCOMPARE(env_->ui->count("Success"), 0);

    // A reply is now expected and none comes, so the program reports an error. It must be a box
    // even while completions go to the status bar.
    app_->link().expect_reply = 1;
    QVERIFY(env_->ui->wait_for("No Connect"));

    // Switching back works in the running program, with no restart: the next acknowledgement is a
    // box again.
    item->setChecked(true);
    QCOMPARE(tqz::read_preference(env_->preferences_file(), "show_completion"), std::string("1"));
    app_->link().ack_received = 1;
    QVERIFY(env_->ui->wait_for("Success"));
}

void MainWindowTest::ten_right_clicks_in_the_corner_open_the_maintenance_entry()
{
    QSignalSpy commands(window_, &MainWindow::command_run);
    const auto right_click = [this](QPoint at) {
        // Sent straight to the window and handled before sendEvent returns, so the counter can be
        // read right after. The event needs both the local and the global position, and may live
        // on the stack because sendEvent does not take it over.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window_->mapToGlobal(at));
        QApplication::sendEvent(window_, &event);
    };
    for (int i = 0; i < 9; ++i)
        right_click(QPoint(5, 5));
    QCOMPARE(app_->link().corner_clicks, 9);
    // One click outside clears the nine before it. The ten clicks have to be consecutive, not
    // merely ten in total.
    right_click(QPoint(30, 5));  // outside the corner: the count starts again
    QCOMPARE(app_->link().corner_clicks, 0);
    // (19, 19) still counts, as (5, 5) did and (0, 0) will. After these nine, eighteen corner
    // clicks have been made and no command has run.
    for (int i = 0; i < 9; ++i)
        right_click(QPoint(19, 19));
    QCOMPARE(commands.count(), 0);
    QString opened;
    // The tenth click opens a modal dialog inside sendEvent, so the closing has to be queued
    // before it, as in title_of_dialog_opened_by.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->windowTitle();
            dialog->done(2);
        }
    });
    right_click(QPoint(0, 0));
    QCOMPARE(opened, QStringLiteral("設定項目の読み込み"));
    QCOMPARE(commands.count(), 1);
    // First argument of the first signal: the hidden entry runs an ordinary command, the same one
    // as the menu item for reading the settings.
    QCOMPARE(commands.front().front().toInt(), command::kReadSettings);
    // Cleared again, so the next opening takes ten further clicks.
    QCOMPARE(app_->link().corner_clicks, 0);
}

void MainWindowTest::commands_open_their_dialogs_data()
{
    // Most dialogs have two rows, one for the toolbar number and one for the menu number, which
    // must lead to the same title. client_server changes the outcome just for 32800, whose dialog
    // is titled Client with 0 and Server with 1.
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("client_server");
    QTest::addColumn<QString>("title");
    QTest::newRow("toolbar alarm") << 506 << 0 << "アラームの設定";
    QTest::newRow("menu alarm") << 32788 << 0 << "アラームの設定";
    QTest::newRow("toolbar remote") << 507 << 0 << "リモートの設定";
    QTest::newRow("menu remote") << 32789 << 0 << "リモートの設定";
    QTest::newRow("send all") << 32791 << 0 << "全項目の設定";
    QTest::newRow("read settings") << 32804 << 0 << "設定項目の読み込み";
    QTest::newRow("toolbar date and time") << 501 << 0 << "日付＆時刻の設定";
    QTest::newRow("menu date and time") << 32780 << 0 << "日付＆時刻の設定";
    // On TCP/IP this item is greyed when a menu opens, like the serial port one below, but
    // run_command opens both all the same. The protocol command is not in the table because it
    // refuses on TCP/IP.
    QTest::newRow("slave address") << 32792 << 0 << "スレーブアドレスの設定";
    QTest::newRow("compare with the device") << 32820 << 0 << "機器と比較";
    QTest::newRow("interface") << 32798 << 0 << "インターフェイスの設定";
    QTest::newRow("serial port") << 32799 << 0 << "シリアル通信の設定";
    QTest::newRow("client/server") << 32803 << 0 << "クライアント/サーバー";
    QTest::newRow("TCP/IP client") << 32800 << 0 << "TCP/IPの設定（Client）";
    QTest::newRow("TCP/IP server") << 32800 << 1 << "TCP/IPの設定（Server）";
    QTest::newRow("large glyph list") << 32805 << 0 << "外字一覧（大文字）";
    QTest::newRow("medium glyph list") << 32806 << 0 << "外字一覧（中文字）";
    QTest::newRow("small glyph list") << 32807 << 0 << "外字一覧（小文字）";
    QTest::newRow("about glyphs") << 32808 << 0 << "外字について";
    QTest::newRow("toolbar titles") << 502 << 0 << "タイトルの設定";
    QTest::newRow("menu titles") << 32781 << 0 << "タイトルの設定";
    QTest::newRow("toolbar title position") << 503 << 0 << "タイトル表示位置";
    QTest::newRow("menu title position") << 32782 << 0 << "タイトル表示位置";
    QTest::newRow("toolbar auto switching") << 504 << 0 << "自動切換えの設定";
    QTest::newRow("menu auto switching") << 32783 << 0 << "自動切換えの設定";
    QTest::newRow("toolbar schedule") << 505 << 0 << "スケジュール";
    QTest::newRow("menu schedule") << 32787 << 0 << "スケジュール";
    QTest::newRow("toolbar other") << 508 << 0 << "その他";
    QTest::newRow("menu other") << 32790 << 0 << "その他";
    QTest::newRow("toolbar display page") << 509 << 0 << "表示ページ";
    QTest::newRow("menu display page") << 32802 << 0 << "表示ページ";
    QTest::newRow("glyph insertion") << 32794 << 0 << "外字挿入";
}

void MainWindowTest::commands_open_their_dialogs()
{
    QFETCH(int, command);
    QFETCH(int, client_server);
    QFETCH(QString, title);
    // Set before the command, since the dialog takes its title from the link state when it is
    // opened.
    app_->link().client_server = client_server;
    app_->link().select_number = -1;  // the dialogs keep their template captions
    // Tab goes through the controls in the order of the layout; a read-only box takes no
    // stop, and Close comes last.
    QStringList stops;
    QString last;
    QCOMPARE(title_of_dialog_opened_by(
                 window_, command,
                 [&](QWidget* dialog) {
                     // The focus chain is a ring that comes back to its start, so the walk begins
                     // at the dialog and stops on reaching it again.
                     QWidget* widget = dialog;
                     while ((widget = widget->nextInFocusChain()) != dialog) {
                         // Leaves out what Tab would not stop at: widgets of another window in the
                         // chain, hidden ones, and those without the Tab bit in their focus
                         // policy. isVisibleTo asks whether the widget shows whenever the dialog
                         // does, so the answer does not hang on the dialog being on screen yet.
                         if (widget->window() != dialog || !widget->isVisibleTo(dialog) ||
                             !(widget->focusPolicy() & Qt::TabFocus))
                             continue;
                         stops << widget->objectName();
                         // QFAIL leaves this lambda only. The helper still closes the dialog
                         // afterwards, so a failure does not leave the test stuck in a modal loop.
                         if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->isReadOnly())
                             QFAIL(qPrintable(QStringLiteral("read-only stop ") + widget->objectName()));
                     }
                 }),
             title);
    // indexOf gives -1 when no stop has that name, and the check is then skipped. With stops "a b
    // close" the index 2 equals 3 - 1 and passes.
    if (const int close = static_cast<int>(stops.indexOf(QStringLiteral("close"))); close >= 0)
        QVERIFY2(close == stops.size() - 1, qPrintable(stops.join(QLatin1Char(' '))));
}

void MainWindowTest::every_toolbar_button_has_a_dialog()
{
    // The nine colour buttons, 501 to 509: each opens a dialog of the table.
    for (int id = 501; id <= 509; ++id)
        QVERIFY2(dialog_opener(id) != nullptr, qPrintable(QString::number(id)));
    // dialog_opener only looks the opener up and does not call it, so no box may appear.
    QVERIFY(env_->ui->boxes.empty());
}

void MainWindowTest::opening_and_closing_a_dialog_marks_nothing()
{
    // Gives the dialogs a title that is not empty, written to the image directly so that no change
    // is marked by it. A dialog that stored its fields again on loading or closing would have
    // something to store.
    app_->image().page_title[0] = "\x82\x60";
    for (const int id : {command::kDateTime, command::kTitles, command::kTitlePosition,
                         command::kAutoSwitching, command::kSchedule, command::kAlarm, command::kRemote,
                         command::kOther, command::kDisplayPage, command::kGlyphInsertion, command::kSendAll,
                         command::kCompare, command::kReadSettings, command::kGlyphListSmall}) {
        title_of_dialog_opened_by(window_, id);
        // Both marks are checked after each dialog instead of once at the end, so the message
        // names the command that set one. Glyph changes have a mark apart from data_present.
        QVERIFY2(app_->image().data_present == 0, qPrintable(QString::number(id)));
        QVERIFY2(!tqz::any_glyphs_unsaved(app_->image()), qPrintable(QString::number(id)));
    }
}

void MainWindowTest::a_short_settings_file_opens_with_a_warning()
{
    RecordingUserInterface& ui = *env_->ui;
    const std::filesystem::path file = env_->dir() / "short.dat";
    {
        // The inner block closes the stream, which writes out its buffer before the program reads
        // the file. Binary mode keeps "\r\n" as two bytes on each platform.
        std::ofstream out(file, std::ios::binary);
        for (int line = 0; line < 1000; ++line)
            out << "0\r\n";
    }
    // File dialogs take their answers from this queue, so the name has to be in it before the
    // command runs.
    ui.file_answers.push_back(QString::fromStdString(file.string()));
    window_->run_command(command::kFileOpen);
    // A warning is not a refusal: the short file was read and is now the current one, which the
    // save below relies on.
    QCOMPARE(app_->files().current_file(), file);
    QCOMPARE(ui.boxes.size(), std::size_t{1});
    QCOMPARE(ui.boxes[0].icon, tqz::BoxIcon::warning);
    QVERIFY(ui.boxes[0].text.starts_with("short.dat は 4053 行のうち 1000 行しかありません。"));
    // A whole file opens without a word.
    ui.clear();
    ui.file_answers.push_back(QString::fromStdString(file.string()));
    // Writes the complete image over short.dat. As there is a current file, no name is asked for,
    // and the answer queued just before is still there for the open that follows.
    app_->files().save();
    window_->run_command(command::kFileOpen);
    QVERIFY(ui.boxes.empty());
}

void MainWindowTest::a_dialog_edit_makes_new_ask_first()
{
    // The new index is set while the dialog is open, and the dialog is then closed without a
    // button. The image holds 5 afterwards, so the edit takes effect on the change itself, not on
    // leaving the dialog.
    title_of_dialog_opened_by(window_, command::kDateTime, [](QWidget* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("date_range"))->setCurrentIndex(5);
    });
    // The choices are button positions of the three-way question: 0 saves, 1 discards, 2 cancels.
    env_->ui->choices = {2};
    window_->run_command(command::kFileNew);
    QCOMPARE(env_->ui->texts(),
             std::vector<std::string>{"データが変更されています。新規作成の前に保存しますか？"});
    QCOMPARE(app_->image().date_range, 5);  // キャンセル: the edit is kept
}

void MainWindowTest::new_resets_the_device_settings_and_keeps_the_link()
{
    // New resets the image in place. These references therefore stay valid across the command and
    // show the new values.
    tqz::ConfigImage& image = app_->image();
    tqz::LinkState& link = app_->link();
    // port_number is a field of the same image as date_range, yet it survives New as the link
    // settings do. A reset of the whole image at one stroke would lose it.
    image.port_number = "10001";
    image.date_range = 5;
    link.tcp_connected = 1;
    link.select_number = 0;
    const int interface_kind = link.interface_kind;
    window_->run_command(command::kFileNew);
    QCOMPARE(image.date_range, 0);
    QCOMPARE(image.port_number, std::string("10001"));
    QCOMPARE(link.tcp_connected, 1);
    QCOMPARE(link.select_number, 0);
    QCOMPARE(link.interface_kind, interface_kind);
    // The connection was only pretended, so the field is put back before the application shuts
    // down.
    link.tcp_connected = 0;
}

void MainWindowTest::save_that_fails_or_is_cancelled_keeps_new_from_discarding()
{
    RecordingUserInterface& ui = *env_->ui;
    tqz::ConfigImage& image = app_->image();
    image.date_range = 5;
    // This mark, not the changed value above, is what makes New ask. A test that writes to the
    // image directly has to set it by hand.
    image.data_present = 1;
    // 保存 of untitled data: Save As, cancelled: New does not go on.
    ui.choices = {0};
    window_->run_command(command::kFileNew);
    // No file answer was queued, and the recording interface treats that as a cancelled dialog.
    QCOMPARE(ui.file_dialogs.size(), std::size_t{1});
    QCOMPARE(image.date_range, 5);
    // A name in a folder that does not exist cannot be written: New does not go on either.
    ui.clear();
    ui.choices = {0};
    // The parent folder "missing" is not created, so opening the file for writing fails.
    ui.file_answers = {QString::fromStdString((env_->dir() / "missing" / "conf.dat").string())};
    window_->run_command(command::kFileNew);
    QVERIFY(ui.find("Can't file open"));
    QCOMPARE(image.date_range, 5);
    // Written: New goes on.
    ui.clear();
    ui.choices = {0};
    const QString file = QString::fromStdString((env_->dir() / "kept.dat").string());
    ui.file_answers = {file};
    window_->run_command(command::kFileNew);
    QCOMPARE(image.date_range, 0);
    // Read into an image of its own: the file holds the 5 from before while the program is already
    // back at 0, so the save came before the reset.
    tqz::ConfigImage read;
    QVERIFY(tqz::read_settings_file(read, file.toStdString()).ok);
    QCOMPARE(read.date_range, 5);
}

void MainWindowTest::unsaved_glyphs_make_new_and_exit_ask_and_new_forgets_the_list_files()
{
    GlyphWorkspace& glyphs = app_->dialogs().glyphs;
    // The path is just a marker in memory for the medium size, while the unsaved mark below
    // belongs to the small size. The test can thus tell whether New forgets the lists of all sizes
    // or merely the one that was changed.
    glyphs.file(tqz::GlyphSize::medium).list_file_path = "/tmp/site.tlm";
    tqz::set_glyphs_unsaved(app_->image(), tqz::GlyphSize::small, true);
    // A value that differs from the '0' of an empty store, so that kept and emptied glyphs can be
    // told apart.
    app_->image().glyphs_small[0][0] = 'F';

    // Exit asks; No keeps the program running.
    env_->ui->answers = {false};
    // A false result means the exit was refused. The glyph question takes yes or no from
    // `answers`, unlike the three-way one for settings, which reads `choices`.
    QVERIFY(!app_->request_exit());
    QCOMPARE(env_->ui->texts(),
             std::vector<std::string>{"外字が保存されていません。保存せずに終了しますか？"});

    // New asks too; No keeps the glyphs, Yes empties the stores and forgets every size's list
    // file, so that a later Save of a list cannot write the emptied store over it.
    env_->ui->boxes.clear();
    env_->ui->answers = {false};
    window_->run_command(command::kFileNew);
    QCOMPARE(env_->ui->texts(),
             std::vector<std::string>{"外字が保存されていません。保存せずに新規作成しますか？"});
    // After No, both the glyph data and the list file's name must be untouched; forgetting the
    // name alone would already turn a later Save into one that asks for a name.
    QCOMPARE(app_->image().glyphs_small[0][0], 'F');
    QCOMPARE(glyphs.file(tqz::GlyphSize::medium).list_file_path, std::string("/tmp/site.tlm"));
    env_->ui->answers = {true};
    window_->run_command(command::kFileNew);
    QCOMPARE(app_->image().glyphs_small[0][0], '0');
    for (const auto& file : glyphs.files)
        QVERIFY(file.list_file_path.empty());
}

void MainWindowTest::client_server_dialog_retitles_the_window()
{
    QCOMPARE(window_->windowTitle(), QStringLiteral("TQZ-470N Client Program"));
    // Changing the selection is enough, since the dialog is closed without a button. The title is
    // read after the command has returned.
    title_of_dialog_opened_by(window_, command::kClientServer, [](QWidget* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("client_server"))->setCurrentIndex(1);
    });
    QCOMPARE(window_->windowTitle(), QStringLiteral("TQZ-470N Server Program"));
    QCOMPARE(app_->link().client_server, 1);
}

void MainWindowTest::version_box()
{
    QString text;
    int result = -1;
    // The helper is not used here because it closes with a fixed code; this test needs the code
    // that the OK button produces.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<VersionDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->findChild<QLabel*>(QStringLiteral("version"))->text();
        // Connected before the click, since finished() is sent during it. The captured variable
        // outlives the dialog because the command returns before this function does.
        QObject::connect(box, &QDialog::finished, [&](int code) { result = code; });
        box->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    window_->run_command(command::kVersion);
    QCOMPARE(text, QStringLiteral("TQZ470NRV Version 1.32"));
    QCOMPARE(result, VersionDialog::kOk);
    // Opened a second time for its title, which also shows that the dialog can come up again after
    // OK.
    QCOMPARE(title_of_dialog_opened_by(window_, command::kVersion), QStringLiteral("TQZ470NRVのﾊﾞｰｼﾞｮﾝ情報"));
}

void MainWindowTest::window_icon_has_every_installed_size()
{
    // The sizes rendered from resources/tqz470nrv.svg: the same files go into the icon theme.
    const QList<QSize> sizes = window_->windowIcon().availableSizes();
    // availableSizes lists the sizes the icon has images for, so a size that could be had by
    // scaling alone is reported. Further sizes do no harm, as the check asks for presence, not for
    // equal lists.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

void MainWindowTest::protocol_opens_the_ethernet_settings_on_serial_only()
{
    // Run directly, as the menu item may be greyed on TCP/IP. The command checks the interface
    // itself and answers with an error box in place of a dialog.
    window_->run_command(command::kProtocol);
    QCOMPARE(env_->ui->texts(), std::vector<std::string>{"インターフェースをRS-232Cにしてください。"});
    QCOMPARE(env_->ui->boxes.front().icon, tqz::BoxIcon::error);
    QCOMPARE(env_->ui->boxes.front().caption, std::string("Error"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // On the serial interface the same item opens the Ethernet settings.
    app_->link().interface_kind = 0;
    app_->link().select_number = -1;
    QCOMPARE(title_of_dialog_opened_by(window_, command::kProtocol), QStringLiteral("プロトコル"));
    // Still the one box from the first attempt, so the second went through without a complaint.
    QCOMPARE(env_->ui->boxes.size(), std::size_t{1});
}

void MainWindowTest::file_menu_saves_and_opens()
{
    RecordingUserInterface& ui = *env_->ui;
    tqz::ConfigImage& image = app_->image();
    const QString base = QString::fromStdString((env_->dir() / "conf").string());

    image.date_range = 5;
    // Two bytes of Shift_JIS for one character. Titles are kept in that encoding, and the open
    // further down must bring back the same bytes.
    image.page_title[3] = "\x83\x41";  // ア
    image.data_present = 1;
    ui.file_answers.push_back(base);
    window_->run_command(command::kFileSaveAs);
    QCOMPARE(ui.file_dialogs.back().title, QStringLiteral("ファイルの保存"));
    QCOMPARE(ui.file_dialogs.back().filters, QStringLiteral("データ(*.dat);;すべて(*.*)"));
    QVERIFY(QFile::exists(base + QStringLiteral(".dat")));  // ".dat" added
    QCOMPARE(app_->files().current_file().string(), (base + QStringLiteral(".dat")).toStdString());
    // A successful save clears the mark, so New and Open would not ask now.
    QCOMPARE(image.data_present, 0);

    // A name that holds ".dat" already is taken as it is.
    ui.file_answers.push_back(base + QStringLiteral(".dat.bak"));
    window_->run_command(command::kFileSaveAs);
    QVERIFY(QFile::exists(base + QStringLiteral(".dat.bak")));
    QVERIFY(!QFile::exists(base + QStringLiteral(".dat.bak.dat")));

    // New asks while data is present; キャンセル keeps everything.
    image.data_present = 1;
    // Queued before the command, like the file names. The box is recorded even though nobody sees
    // it, so its text can be read afterwards.
    ui.choices.push_back(2);
    window_->run_command(command::kFileNew);
    QCOMPARE(ui.texts().back(), std::string("データが変更されています。新規作成の前に保存しますか？"));
    QCOMPARE(image.date_range, 5);
    ui.choices.push_back(1);  // 保存しない
    window_->run_command(command::kFileNew);
    QCOMPARE(image.date_range, 0);
    QVERIFY(image.page_title[3].empty());
    // New empties the settings but keeps the current file's name. A Save right after it would
    // write the empty settings over that file without asking for a name.
    QCOMPARE(app_->files().current_file().string(), (base + QStringLiteral(".dat.bak")).toStdString());

    // Open asks, then reads the file back.
    image.data_present = 1;
    // Discarding goes on to the file dialog, so this command uses up one entry from each of the
    // two queues.
    ui.choices.push_back(1);
    ui.file_answers.push_back(base + QStringLiteral(".dat"));
    window_->run_command(command::kFileOpen);
    QCOMPARE(ui.texts().back(),
             std::string("データが変更されています。別のファイルを開く前に保存しますか？"));
    QCOMPARE(ui.boxes.back().caption, std::string("TQZ-470NRV"));
    QCOMPARE(ui.file_dialogs.back().title, QStringLiteral("ファイルのオープン"));
    // The 5 comes from the file saved first: New had set the image to 0 in between.
    QCOMPARE(image.date_range, 5);
    QCOMPARE(image.page_title[3], std::string("\x83\x41"));
    QCOMPARE(image.data_present, 0);
    QCOMPARE(app_->files().current_file().string(), (base + QStringLiteral(".dat")).toStdString());

    // Save writes over the current file.
    image.date_range = 2;
    // With a current file there is no file dialog and no question. The file is then read into a
    // separate image to check what is on disk, not what is in memory.
    window_->run_command(command::kFileSave);
    tqz::ConfigImage read;
    QVERIFY(tqz::read_settings_file(read, app_->files().current_file()).ok);
    QCOMPARE(read.date_range, 2);
    // All boxes since the start of the test were questions; a warning or an error at one of the
    // steps would show up here.
    for (const RecordedBox& box : ui.boxes)
        QVERIFY2(box.question, box.text.c_str());  // no warning on the way
}

void MainWindowTest::save_as_adds_the_suffix_by_the_file_name_and_asks_before_replacing()
{
    RecordingUserInterface& ui = *env_->ui;
    tqz::ConfigImage& image = app_->image();
    // A folder whose name holds ".dat": the file name alone decides.
    const QString folder = QString::fromStdString((env_->dir() / "my.data").string());
    QVERIFY(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/conf");
    ui.file_answers.push_back(base);
    window_->run_command(command::kFileSaveAs);
    QVERIFY(QFile::exists(base + QStringLiteral(".dat")));
    // The suffixed file replaces the plain name; it is not written next to it.
    QVERIFY(!QFile::exists(base));
    QVERIFY(ui.boxes.empty());  // conf.dat was new: nothing to ask

    // Typing "conf" again: the file dialog saw no "conf", so the program asks about conf.dat.
    image.date_range = 6;
    // The value is changed so that the file's content tells whether it was replaced: 0 from the
    // first save, 6 from a second.
    ui.answers = {false};
    ui.file_answers = {base, std::nullopt};  // No: the file dialog comes again, cancelled
    window_->run_command(command::kFileSaveAs);
    QCOMPARE(ui.texts(), std::vector<std::string>{"conf.dat は既に存在します。\n上書きしますか？"});
    QCOMPARE(ui.boxes.back().caption, std::string("TQZ-470NRV"));
    // One dialog for the first save and two for this one, as No goes back to the choice of a name
    // instead of ending the command.
    QCOMPARE(ui.file_dialogs.size(), std::size_t{3});
    tqz::ConfigImage read;
    QVERIFY(tqz::read_settings_file(read, (base + QStringLiteral(".dat")).toStdString()).ok);
    QCOMPARE(read.date_range, 0);  // not replaced

    ui.clear();
    ui.answers = {true};
    ui.file_answers = {base};
    window_->run_command(command::kFileSaveAs);
    // Yes after one question, and the file dialog does not return. The file now holds 6.
    QCOMPARE(ui.boxes.size(), std::size_t{1});
    QVERIFY(tqz::read_settings_file(read, (base + QStringLiteral(".dat")).toStdString()).ok);
    QCOMPARE(read.date_range, 6);
    QCOMPARE(app_->files().current_file().string(), (base + QStringLiteral(".dat")).toStdString());

    // A name typed with its suffix was asked about by the file dialog itself.
    ui.clear();
    ui.file_answers = {base + QStringLiteral(".dat")};
    window_->run_command(command::kFileSaveAs);
    // The typed name is already the final one, so the program has nothing to add and does not ask
    // a second time.
    QVERIFY(ui.boxes.empty());
}

void MainWindowTest::file_menu_refusals()
{
    RecordingUserInterface& ui = *env_->ui;
    // Save of untitled data chooses a name (Save As); cancelled, nothing is written.
    window_->run_command(command::kFileSave);
    QVERIFY(ui.boxes.empty());
    QCOMPARE(ui.file_dialogs.size(), std::size_t{1});
    // The recorded flag tells a dialog for saving from one for opening; Save without a current
    // file must use the former.
    QVERIFY(ui.file_dialogs.back().save);
    QCOMPARE(ui.file_dialogs.back().title, QStringLiteral("ファイルの保存"));
    QVERIFY(app_->files().current_file().empty());

    // A file that cannot be read: the reason on a second line, nothing changed.
    ui.clear();
    const std::string missing = (env_->dir() / "missing.dat").string();
    ui.file_answers.push_back(QString::fromStdString(missing));
    app_->image().date_range = 4;
    window_->run_command(command::kFileOpen);
    QCOMPARE(ui.boxes.size(), std::size_t{1});
    QVERIFY(ui.boxes[0].text.starts_with("Can't file open\n"));
    QVERIFY(ui.boxes[0].text.find(missing) != std::string::npos);
    // Set to 4 before the attempt. A read that reset the image before it found the file missing
    // would have left 0.
    QCOMPARE(app_->image().date_range, 4);
    QVERIFY(app_->files().current_file().empty());

    // A file that cannot be written.
    ui.clear();
    ui.file_answers.push_back(QString::fromStdString((env_->dir() / "no-dir" / "x.dat").string()));
    window_->run_command(command::kFileSaveAs);
    // at() throws when no box was recorded, where [0] on an empty list would be undefined. The
    // first line is the same for a failed write as for a failed read.
    QVERIFY(ui.boxes.at(0).text.starts_with("Can't file open\n"));
    QVERIFY(app_->files().current_file().empty());

    // A title read from the device with a code whose second byte is LF is written with a
    // full-width space in its place; the box names the title line as the editor labels it.
    ui.clear();
    app_->image().page_mode = 1;
    // Four bytes, two characters; the second ends in 0x0A. In a file made of lines that byte would
    // end the line early and shift those after it. Index 5 is reported as 003B, which fits
    // counting in pairs: 5 / 2 = 2 is the third page, and the remainder 1 is line B.
    app_->image().page_title[5] = std::string("\x82\x60\x12\x0A", 4);  // Ａ, a user-defined code
    ui.file_answers.push_back(QString::fromStdString((env_->dir() / "lf.dat").string()));
    window_->run_command(command::kFileSaveAs);
    QCOMPARE(ui.boxes.size(), std::size_t{1});
    QCOMPARE(ui.boxes[0].icon, tqz::BoxIcon::warning);
    QVERIFY2(ui.boxes[0].text.find("(title lines 003B)") != std::string::npos, ui.boxes[0].text.c_str());
    // The file was written in spite of the warning, and it has become the current one.
    QCOMPARE(app_->files().current_file(), env_->dir() / "lf.dat");
    app_->image().page_mode = 0;
    app_->image().page_title[5].clear();

    // Cancelled dialogs end silently; New and Open do nothing during a bulk run.
    ui.clear();
    window_->run_command(command::kFileSaveAs);
    window_->run_command(command::kFileOpen);
    QVERIFY(ui.boxes.empty());
    // A value other than 0 stands for a bulk run in progress. data_present is set as well, since
    // it would normally bring up the question: that no box appears shows that the two commands
    // stop before asking.
    app_->link().bulk_busy = 3;
    app_->image().data_present = 1;
    // Counted before the commands, because the two cancelled dialogs above are already in the
    // list.
    const std::size_t dialogs = ui.file_dialogs.size();
    window_->run_command(command::kFileNew);
    window_->run_command(command::kFileOpen);
    QVERIFY(ui.boxes.empty());
    QCOMPARE(ui.file_dialogs.size(), dialogs);
    QCOMPARE(app_->image().date_range, 4);
    // No bulk run is really going on, so the field is cleared before the application shuts down.
    app_->link().bulk_busy = 0;
}

void MainWindowTest::trace_window_shows_saves_and_clears_the_trace()
{
    // Recorded before the trace window exists; the window has to show earlier lines too when it
    // opens.
    app_->trace().record(app_->link(), tqz::TraceDirection::sent, "RVN\r\n");
    window_->run_command(command::kTrace);
    TraceWindow* trace = window_->trace_window();
    QVERIFY(trace && trace->isVisible());
    QCOMPARE(trace->windowTitle(), QStringLiteral("通信ログ"));
    // Recorded with the window open, and read below with no event processing in between.
    app_->trace().record(app_->link(), tqz::TraceDirection::received, "VN1.00\r\n");
    const QStringList shown = trace->shown_text().split(QLatin1Char('\n'));
    // Two lines give two parts, so the text does not end in a newline; one at the end would add a
    // third, empty part.
    QCOMPARE(shown.size(), 2);
    // Control characters are shown as "\r\n" in visible letters, so a message stays on one line.
    // What stands at the start of the line is not checked.
    QVERIFY(shown[0].endsWith(QStringLiteral("  >  tcp  RVN\\r\\n")));
    QVERIFY(shown[1].endsWith(QStringLiteral("  <  tcp  VN1.00\\r\\n")));

    const QString file = QString::fromStdString((env_->dir() / "trace.txt").string());
    env_->ui->file_answers.push_back(file);
    trace->findChild<QPushButton*>(QStringLiteral("save"))->click();
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file must equal the trace's own text() exactly.
    QCOMPARE(saved.readAll().toStdString(), app_->trace().text());

    trace->findChild<QPushButton*>(QStringLiteral("clear"))->click();
    QVERIFY(app_->trace().lines().empty());
    QCOMPARE(trace->shown_text(), QString());
    // The window is made once: the menu item shows it again with the lines since.
    trace->close();
    app_->trace().record(app_->link(), tqz::TraceDirection::sent, "RVN\r\n");
    window_->run_command(command::kTrace);
    // The same pointer as before: closing hides the window and does not destroy it, so `trace` may
    // still be used.
    QCOMPARE(window_->trace_window(), trace);
    // No newline and not empty means exactly one line, so the cleared lines have not come back.
    QCOMPARE(trace->shown_text().count(QLatin1Char('\n')), 0);
    QVERIFY(!trace->shown_text().isEmpty());
}

void MainWindowTest::status_texts_data()
{
    QTest::addColumn<LinkStatus>("status");
    QTest::addColumn<QString>("text");
    // Each state starts as a copy of an earlier one with one or two fields changed, so a row shows
    // what those fields do. A change to `serial` also reaches the copies made after it.
    LinkStatus serial;
    serial.device = "/dev/ttyS0";
    serial.port_open = true;
    QTest::newRow("RS-232C") << serial << "RS-232C /dev/ttyS0";
    LinkStatus rs485 = serial;
    rs485.device = "/dev/ttyUSB0";
    rs485.rs485 = true;
    // Shown as "05": the address takes two places, as does "FF" for the broadcast address below.
    rs485.target_address = 5;
    QTest::newRow("RS-485 address 5") << rs485 << "RS-485 /dev/ttyUSB0 05";
    rs485.target_address = tqz::kBroadcastAddress;
    QTest::newRow("RS-485 broadcast") << rs485 << "RS-485 /dev/ttyUSB0 FF";
    LinkStatus closed = serial;
    closed.port_open = false;
    QTest::newRow("port not open") << closed << "RS-232C /dev/ttyS0 未接続";
    LinkStatus client;
    client.tcp = true;
    QTest::newRow("client, no link") << client << "TCP/IP 未接続";
    client.connecting = TcpPeer{{192, 168, 1, 10}, 9004};
    QTest::newRow("client connecting") << client << "TCP/IP 192.168.1.10:9004 接続待ち";
    // `connecting` stays filled, so both peers are set in this row. The established link must win
    // over the pending one.
    client.connected = client.connecting;
    QTest::newRow("client connected") << client << "TCP/IP 192.168.1.10:9004 接続中";
    LinkStatus server;
    server.tcp = true;
    server.server = true;
    QTest::newRow("server idle") << server << "サーバー 未接続";
    // Two devices are connected but none is chosen, which is a state of its own: the count is
    // shown together with the note that commands have no target.
    server.listening = true;
    server.devices = 2;
    QTest::newRow("server, no target") << server << "サーバー 2台 送信先なし";
    server.target = TcpPeer{{192, 168, 1, 11}, 50123};
    QTest::newRow("server with target") << server << "サーバー 2台 → 192.168.1.11:50123";
}

void MainWindowTest::status_texts()
{
    QFETCH(LinkStatus, status);
    QFETCH(QString, text);
    // A plain function of the status value: the rows need no socket or serial port, and the window
    // made by init() is not looked at.
    QCOMPARE(link_status_text(status), text);
}

// The file part names the settings file Save writes to (無題 before there is one) and marks
// unsaved changes; the link part says where commands go.
void MainWindowTest::status_bar_follows_the_file_and_the_link()
{
    QCOMPARE(window_->link_label()->text(), QStringLiteral("TCP/IP 未接続"));
    QCOMPARE(window_->file_label()->text(), QStringLiteral("無題"));
    app_->image().data_present = 1;
    // Polled because the label follows the mark on a later timer tick, not on the assignment.
    QTRY_COMPARE(window_->file_label()->text(), QStringLiteral("無題 *"));
    env_->ui->file_answers.push_back(QString::fromStdString((env_->dir() / "stage.dat").string()));
    window_->run_command(command::kFileSaveAs);
    QTRY_COMPARE(window_->file_label()->text(), QStringLiteral("stage.dat"));
    // The label shows the bare file name; the tooltip has the full path, which tells files of the
    // same name apart.
    QVERIFY(window_->file_label()->toolTip().contains(
        QString::fromStdString((env_->dir() / "stage.dat").string())));
    app_->image().data_present = 1;
    QTRY_COMPARE(window_->file_label()->text(), QStringLiteral("stage.dat *"));
    // The folder is dropped, but a long name is not shortened by this function. With false there
    // is no " *" behind it.
    QCOMPARE(file_status_text("/x/a-rather-long-name-of-a-settings-file.dat", false),
             QStringLiteral("a-rather-long-name-of-a-settings-file.dat"));
    app_->link().client_server = 1;
    QTRY_COMPARE(window_->link_label()->text(), QStringLiteral("サーバー 未接続"));
}

void MainWindowTest::file_items_have_the_usual_shortcuts()
{
    // The command numbers are paired with the keys, so the loop can ask the window for each action
    // without knowing its menu.
    const std::pair<int, QKeySequence> expected[] = {
        {command::kFileNew, QKeySequence(QStringLiteral("Ctrl+N"))},
        {command::kFileOpen, QKeySequence(QStringLiteral("Ctrl+O"))},
        {command::kFileSave, QKeySequence(QStringLiteral("Ctrl+S"))},
        {command::kFileSaveAs, QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {command::kExit, QKeySequence(QStringLiteral("Ctrl+Q"))},
    };
    for (const auto& [id, keys] : expected)
        QCOMPARE(window_->action(id)->shortcut(), keys);
    QCOMPARE(plain(window_->action(command::kFileOpen)->text()), QStringLiteral("開く"));  // the text stays

    // The keys run their items.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // With no answer queued, the file dialog counts as cancelled and the key press returns with
    // nothing opened.
    QTest::keyClick(window_, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(env_->ui->file_dialogs.size(), std::size_t{1});
    QCOMPARE(env_->ui->file_dialogs.back().title, QStringLiteral("ファイルのオープン"));
    QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(env_->ui->file_dialogs.back().title, QStringLiteral("ファイルの保存"));
    // Attached before the key press, or the signal would be missed. Nothing is unsaved, so the
    // exit is accepted without a question.
    QSignalSpy exited(window_, &MainWindow::exit_accepted);
    QTest::keyClick(window_, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(exited.count(), 1);
}

// "最近使ったファイル": the last files opened or saved, newest first, at most 8, kept in the
// preferences file under keys of their own; a file that is gone is left out.
void MainWindowTest::recent_files_reopen_the_last_files()
{
    RecordingUserInterface& ui = *env_->ui;
    QStringList names;
    // Ten saves for a list of eight, so that the two oldest have to fall out. All ten files get
    // the same untouched settings.
    for (int i = 0; i < 10; ++i) {
        names << QString::fromStdString((env_->dir() / ("f" + std::to_string(i) + ".dat")).string());
        ui.file_answers.push_back(names.back());
        window_->run_command(command::kFileSaveAs);
    }
    const auto shown = [this] {
        // The list is filled when the menu is about to show. Sending the signal by hand does that
        // without a popup on the screen.
        emit top_menu(window_, QStringLiteral("ﾌｧｲﾙ"))->aboutToShow();
        QStringList items;
        for (QAction* action : window_->recent_menu()->actions())
            items << action->text();
        return items;
    };
    QStringList expected;
    // 10 - i turns the file number into the position: f9 is "&1", f2 is "&8", and f1 and f0 are
    // gone. The path goes in last, so a "%" with a digit in it cannot be taken for a placeholder.
    for (int i = 9; i >= 2; --i)
        expected << QStringLiteral("&%1 %2").arg(10 - i).arg(names[i]);
    QCOMPARE(shown(), expected);
    QCOMPARE(tqz::read_preference(env_->preferences_file(), "recent_file1"), names[9].toStdString());
    // Storing the list must leave the other keys of the shared preferences file alone; this one
    // was there from the start.
    QCOMPARE(tqz::read_preference(env_->preferences_file(), "Interface"), std::string("1"));  // kept

    // A file that is gone is not offered; one that is picked is opened (after the question)
    // and comes first.
    QFile::remove(names[8]);
    app_->image().date_range = 6;
    app_->image().data_present = 1;
    const QStringList now = shown();
    // Eight less the deleted one. The files dropped earlier do not move up to fill the gap.
    QCOMPARE(now.size(), 7);
    QCOMPARE(now.front(), QStringLiteral("&1 %1").arg(names[9]));
    // The numbers are given anew, so f7 takes the place of the missing f8.
    QCOMPARE(now[1], QStringLiteral("&2 %1").arg(names[7]));
    ui.choices.push_back(1);
    // Index 1 is f7, in the list just rebuilt by shown(). The entry goes through the same question
    // as Open, which the queued 1 answers with discard.
    window_->recent_menu()->actions()[1]->trigger();
    QCOMPARE(ui.texts().back(),
             std::string("データが変更されています。別のファイルを開く前に保存しますか？"));
    // f7 was saved before date_range was changed, so reading it replaces the 6 with 0.
    QCOMPARE(app_->image().date_range, 0);
    QCOMPARE(app_->files().current_file().string(), names[7].toStdString());
    QCOMPARE(shown().front(), QStringLiteral("&1 %1").arg(names[7]));
}

// Creates the QApplication, which widgets need, and runs the test class. The .moc file is included
// below because the class with Q_OBJECT is defined in a source file, so its generated code has to
// be compiled here.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
