/*
 * Builds the main window and routes its input. Menu items and toolbar buttons all end in
 * run_command, which handles the File commands, the exit and the trace window itself and looks the
 * rest up in the dialog table. The timer's tick polls the application's link, transports and files
 * and rewrites only the labels whose text changed. Closing goes through closeEvent, which waits
 * for running link work and asks the application before it announces the exit. The window keeps a
 * reference to the Application, which must outlive it.
 */
#include "gui/app/main_window.h"

#include "gui/link/trace_window.h"

#include <array>

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "gui/app/app_images.h"
#include "gui/app/application.h"
#include "gui/app/link_status.h"
#include "gui/app/command_ids.h"
#include "gui/app/dialog_commands.h"
#include "gui/app/status_clock.h"
#include "gui/dialogs/reply_windows.h"
#include "gui/dialogs/settings_text_commands.h"
#include "core/model/preferences.h"

namespace {

// Width of the Windows version's main window.
constexpr int kMinimumWidth = 611;
// Room of the status bar's link part: the longest text it shows in common use.
const QString kLongestLinkText = QStringLiteral("サーバー 96台 → 255.255.255.255:65535");
// Room of the file part; longer names are shortened in the middle (the tooltip has all).
constexpr int kFileNameChars = 18;
// The longest path shown whole in the recent-files menu.
constexpr int kRecentPathChars = 60;

// image is the number given to toolbar_image, id the command given to run_command, and tooltip is
// UTF-8 text.
struct ToolButton {
    int image;
    int id;
    const char* tooltip;
};

// The image numbers have a gap (3 is followed by 7), so the position in this array cannot stand in
// for them.
constexpr std::array<ToolButton, 9> kToolButtons{{
    {0, command::kToolDateTime, "日付，時刻の設定"},
    {1, command::kToolTitles, "タイトルの設定"},
    {2, command::kToolTitlePosition, "タイトル表示位置の設定"},
    {3, command::kToolAutoSwitching, "自動切換えの設定"},
    {7, command::kToolSchedule, "スケジュールの設定"},
    {8, command::kToolAlarm, "アラームの設定"},
    {9, command::kToolRemote, "リモートの設定"},
    {10, command::kToolOther, "その他の設定"},
    {11, command::kToolDisplayPage, "表示ページの設定"},
}};

}  // namespace

// CustomizeWindowHint drops the default title bar hints, so only the listed ones remain. There is
// no maximize button among them, which fits the fixed size.
MainWindow::MainWindow(Application& app, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      app_(app)
{
    setObjectName(QStringLiteral("main_window"));
    setWindowIcon(program_icon());
    setContextMenuPolicy(Qt::DefaultContextMenu);
    auto* content = new QWidget(this);
    // With a central widget of height 0 the window is only as high as its menu bar, toolbar and
    // status bar.
    content->setFixedHeight(0);
    setCentralWidget(content);
    // The three builders come first: update_menu_enabling uses the actions that build_menus
    // registers, update_clock the labels of build_status_bar, and fix_size measures all the parts.
    build_menus();
    build_toolbar();
    build_status_bar();
    update_title();
    update_menu_enabling();
    update_clock();
    fix_size();

    timer_.setInterval(kTimerPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &MainWindow::tick);
    timer_.start();
}

// The completion notice captures this window but is kept by the application's reply windows. It is
// replaced by an empty one here, or a later acknowledgement would call into a destroyed window.
MainWindow::~MainWindow()
{
    app_.dialogs().reply_windows.set_completion_notice({});
}

// "設定の完了を毎回表示する": on, an acknowledgement opens its box; off, the status bar says it.
void MainWindow::add_completion_item(QMenu* menu)
{
    ReplyWindows& replies = app_.dialogs().reply_windows;
    QAction* item = menu->addAction(QStringLiteral("設定の完了を毎回表示する(&W)"));
    item->setObjectName(QStringLiteral("show_completion"));
    item->setCheckable(true);
    // Set before toggled is connected, so showing the stored state does not write the preference
    // again.
    item->setChecked(replies.completion_boxes());
    replies.set_completion_notice(
        [this](const QString& text) { statusBar()->showMessage(text, kCompletionNoticeMs); });
    // The choice takes effect at once and is then stored as 1 or 0. When storing fails the
    // operator is warned, but the choice still holds for this run.
    connect(item, &QAction::toggled, this, [this, &replies](bool shown) {
        replies.set_completion_boxes(shown);
        if (const tqz::PreferenceWriteResult result = app_.dialogs().preferences.write(
                tqz::kKeyShowCompletion, shown ? 1 : 0);
            !result.ok)
            tqz::show_warning(app_.ui(), "環境設定を保存できません\n" + result.error);
    });
}

// Creates the item and registers it in actions_, from where action() finds it. The map holds one
// action for an id, so a second item with the same id would replace the first there. The item is
// returned so that the caller can add a shortcut.
QAction* MainWindow::add_item(QMenu* menu, int id, const QString& text)
{
    QAction* item = menu->addAction(text);
    item->setObjectName(QStringLiteral("command_%1").arg(id));
    item->setData(id);
    connect(item, &QAction::triggered, this, [this, id] { run_command(id); });
    actions_[id] = item;
    return item;
}

void MainWindow::build_menus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    // The menu texts stay; the shortcuts are those of any desktop program.
    add_item(file, command::kFileNew, QStringLiteral("新規作成(&N)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    add_item(file, command::kFileOpen, QStringLiteral("開く(&O)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    recent_ = file->addMenu(QStringLiteral("最近使ったファイル(&R)"));
    recent_->setObjectName(QStringLiteral("recent_files"));
    // Tied to the opening of the File menu, not of the submenu, because the refill also greys or
    // enables the submenu's own entry, and that must be right before the operator can reach it.
    connect(file, &QMenu::aboutToShow, this, &MainWindow::fill_recent_menu);
    add_item(file, command::kFileSave, QStringLiteral("上書き保存(&S)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    add_item(file, command::kFileSaveAs, QStringLiteral("名前を付けて保存(&A)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    add_item(file, command::kFileExport, QStringLiteral("エクスポート(&E)…"));
    add_item(file, command::kFileImport, QStringLiteral("インポート(&I)…"));
    file->addSeparator();
    add_item(file, command::kExit, QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // A first fill gives the submenu its entries and its enabled state before the File menu has
    // ever opened.
    fill_recent_menu();

    QMenu* settings = bar->addMenu(QStringLiteral("設定(&S)"));
    add_item(settings, command::kDateTime, QStringLiteral("日付，時刻(&D)"));
    add_item(settings, command::kTitles, QStringLiteral("タイトル(&T)"));
    add_item(settings, command::kTitlePosition, QStringLiteral("タイトル表示位置(&P)"));
    add_item(settings, command::kAutoSwitching, QStringLiteral("自動切換え(&A)"));
    add_item(settings, command::kSchedule, QStringLiteral("スケジュール(&C)"));
    add_item(settings, command::kAlarm, QStringLiteral("アラーム(&L)"));
    add_item(settings, command::kRemote, QStringLiteral("リモート(&R)"));
    add_item(settings, command::kOther, QStringLiteral("その他(&O)"));
    add_item(settings, command::kDisplayPage, QStringLiteral("表示ページ(&G)"));
    settings->addSeparator();
    add_item(settings, command::kGlyphInsertion, QStringLiteral("外字挿入(&I)"));
    QMenu* glyph_lists = settings->addMenu(QStringLiteral("外字一覧(&U)"));
    add_item(glyph_lists, command::kGlyphListSmall, QStringLiteral("外字小文字(&S)"));
    add_item(glyph_lists, command::kGlyphListMedium, QStringLiteral("外字中文字(&M)"));
    add_item(glyph_lists, command::kGlyphListLarge, QStringLiteral("外字大文字(&L)"));
    settings->addSeparator();
    add_item(settings, command::kSendAll, QStringLiteral("全項目の設定(&E)"));
    add_item(settings, command::kCompare, QStringLiteral("機器と比較(&M)"));
    add_item(settings, command::kSlaveAddress, QStringLiteral("機器のスレーブアドレス(&V)"));
    QMenu* maintenance = settings->addMenu(QStringLiteral("メンテナンス(&N)"));
    add_item(maintenance, command::kReadSettings, QStringLiteral("設定項目の読み込み(&R)"));
    settings->addSeparator();
    add_completion_item(settings);

    QMenu* interface = bar->addMenu(QStringLiteral("インターフェイス(&I)"));
    add_item(interface, command::kInterface, QStringLiteral("インターフェイスの設定(&I)"));
    add_item(interface, command::kSerialPort, QStringLiteral("RS-232C/485の設定(&R)"));
    add_item(interface, command::kClientServer, QStringLiteral("クライアント/サーバー(&C)"));
    add_item(interface, command::kTcpIp, QStringLiteral("TCP/IPの設定(&T)"));

    QMenu* protocol = bar->addMenu(QStringLiteral("プロトコル(&P)"));
    add_item(protocol, command::kProtocol, QStringLiteral("プロトコルの設定(&P)"));

    QMenu* information = bar->addMenu(QStringLiteral("情報(&H)"));
    add_item(information, command::kVersion, QStringLiteral("TQZ470NRV のﾊﾞｰｼﾞｮﾝ情報.(&A)"));
    add_item(information, command::kAboutGlyphs, QStringLiteral("外字について(&G)"));
    add_item(information, command::kTrace, QStringLiteral("通信ログ(&L)"));

    // F10 opens the menu bar at its first menu, as in the desktop's other programs.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // constFirst needs a list that is not empty, hence the test.
    connect(f10, &QShortcut::activated, this, [bar] {
        if (!bar->actions().isEmpty())
            bar->setActiveAction(bar->actions().constFirst());
    });

    // The enabling follows the interface whenever a menu opens.
    for (QMenu* menu : {file, settings, glyph_lists, maintenance, interface, protocol, information}) {
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::update_menu_enabling);
        menu->setToolTipsVisible(true);  // the reason of a greyed item
    }
}

void MainWindow::build_toolbar()
{
    toolbar_ = addToolBar(QStringLiteral("toolbar"));
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // The toggle action is Qt's own way of hiding a toolbar; disabled, it cannot be used for that.
    toolbar_->toggleViewAction()->setEnabled(false);
    toolbar_->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolButton& button : kToolButtons) {
        // The button shows its colour only; its text, which assistive technology reads as its
        // name, is the tooltip.
        const QString tooltip = QString::fromUtf8(button.tooltip);
        QAction* item = toolbar_->addAction(QIcon(toolbar_image(button.image)), tooltip);
        item->setObjectName(QStringLiteral("tool_%1").arg(button.id));
        item->setData(button.id);
        item->setToolTip(tooltip);
        if (QWidget* widget = toolbar_->widgetForAction(item))
            widget->setAccessibleName(tooltip);
        const int id = button.id;
        connect(item, &QAction::triggered, this, [this, id] { run_command(id); });
        // Buttons share the map with the menu items, so action() finds both by their ids.
        actions_[id] = item;
    }
}

void MainWindow::build_status_bar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("status_bar"));
    bar->setSizeGripEnabled(false);
    // Makes a label whose minimum width is that of a sample text plus 16 pixels. The samples stand
    // for wide contents, so the parts keep their places while the texts change, and fix_size adds
    // these widths up.
    const auto part = [bar](const char* name, const QString& room) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(room) + 16);
        return label;
    };
    date_ = part("status_date", status_date_text(QDate(2000, 12, 27)));  // the widest weekday
    time_ = part("status_time", QStringLiteral("00：00：00"));
    time_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    time_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    link_ = part("status_link", kLongestLinkText);
    link_->setAccessibleName(QStringLiteral("接続先"));
    // The width of 18 letters M is also the limit to which update_status shortens the name.
    file_ = part("status_file", QString(kFileNameChars, QLatin1Char('M')));
    file_->setAccessibleName(QStringLiteral("設定ファイル"));
    bar->addWidget(date_);
    bar->addWidget(time_);
    // The stretch of 1 gives this part the width that the others leave over.
    bar->addWidget(link_, 1);
    // A permanent widget stays visible while showMessage displays a text; the three parts added
    // with addWidget are covered for that time.
    bar->addPermanentWidget(file_);
    // Must stay last: it writes to link_ and file_, which are null until the lines above have run.
    update_status();
}

void MainWindow::fix_size()
{
    // Polishing applies the style and font, and activating the layout carries out pending changes,
    // so that the size hints read below are the final ones.
    ensurePolished();
    if (layout())
        layout()->activate();
    const QSize hint = sizeHint();
    // The room for the status bar is 24 pixels, plus each label's minimum width, plus 8 for each
    // label. Labels of 100, 80, 300 and 200 would give 24 + 680 + 32 = 736, which then beats
    // kMinimumWidth (611) unless the menu bar, the toolbar or the size hint needs more.
    int parts = 24;
    for (const QLabel* label : {date_, time_, link_, file_})
        parts += label->minimumWidth() + 8;
    const int width = std::max({kMinimumWidth, hint.width(), parts, menuBar()->sizeHint().width(),
                                toolbar_->sizeHint().width() + 8});
    setFixedSize(width, hint.height());
}

// The timer does not refresh the title, so a command that can change the role has to be followed
// by this call, as run_command does after a dialog.
void MainWindow::update_title()
{
    setWindowTitle(tqz::is_server(app_.link()) ? QStringLiteral("TQZ-470N Server Program")
                                               : QStringLiteral("TQZ-470N Client Program"));
}

void MainWindow::update_menu_enabling()
{
    const tqz::LinkState& link = app_.link();
    const bool tcp = tqz::is_tcp(link);
    // An item that cannot be used on this link is greyed, and its tooltip says why.
    const auto enable = [this](int id, bool enabled, const char* reason) {
        // Each id passed to this lambda must have been registered by add_item, because action()
        // returns null for an unknown one and the result is used directly.
        QAction* item = action(id);
        item->setEnabled(enabled);
        item->setToolTip(enabled ? QString() : QString::fromUtf8(reason));
        // QAction falls back to its own text when the tooltip is empty, so an enabled item gets
        // its label as status tip and a greyed one the reason.
        item->setStatusTip(item->toolTip());
    };
    enable(command::kSerialPort, !tcp,
           "インターフェイスがTCP/IPです（インターフェイスの設定でRS-232C/485を選ぶと使えます）");
    enable(command::kClientServer, tcp,
           "インターフェイスがRS-232C/485です（インターフェイスの設定でTCP/IPを選ぶと使えます）");
    enable(command::kTcpIp, tcp,
           "インターフェイスがRS-232C/485です（インターフェイスの設定でTCP/IPを選ぶと使えます）");
    enable(command::kProtocol, !tcp, "インターフェースをRS-232Cにしてください。");
    enable(command::kSlaveAddress, tqz::uses_slave_address(link),
           "RS-485の機器だけに使えます（RS-232C/485の設定でRS-485を選ぶと使えます）");
}

// Gives null for an id that no menu item or button was registered under.
QAction* MainWindow::action(int id) const
{
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::tick()
{
    // The reply time-out goes first, so the labels written in the same tick already show whatever
    // it changed.
    app_.reply_timer_tick();
    update_clock();
    update_status();
}

// Collects a fresh LinkStatus on each call and lets link_status_text choose the words. Fields of
// the mode not in use may be filled as well; the text function passes over them.
void MainWindow::update_status()
{
    const tqz::LinkState& link = app_.link();
    const TcpTransport& tcp = app_.tcp();
    LinkStatus status;
    status.tcp = tqz::is_tcp(link);
    // The device last opened (or tried); before any, the one the COM port stands for.
    if (!status.tcp)
        status.device = app_.serial().device().empty() ? app_.serial().device_of(link.com_port)
                                                       : app_.serial().device();
    status.port_open = app_.serial().is_open();
    status.rs485 = tqz::is_rs485(link);
    status.target_address = link.target_address;
    status.server = tqz::is_server(link);
    if (link.tcp_connected == 1)
        status.connected = tcp.connected_client();
    // select_number is used as an index into host_list here, so it is checked against both the
    // entries in use and the array's limit. With list_count 3, the values 0 to 2 name a host,
    // while -1 or 3 leaves connecting empty. The port is not part of the host entry but comes from
    // the settings image.
    if (tcp.connecting() && link.select_number >= 0 &&
        link.select_number < std::min(link.list_count, tqz::kMaxHosts))
        status.connecting = TcpPeer{
            link.host_list[static_cast<std::size_t>(link.select_number)],
            static_cast<std::uint16_t>(tqz::preference_to_int(app_.image().port_number))};
    status.listening = tcp.listening();
    // Slots are numbered from 1 up to and including kMaxServerDevices; slot 0 is not counted.
    for (int slot = 1; slot <= tqz::kMaxServerDevices; ++slot)
        status.devices += link.clients[static_cast<std::size_t>(slot)].in_use ? 1 : 0;
    // The same select_number names a connected device here, not a host of the list. The result
    // shows only in server mode, since link_status_text reads target in no other.
    if (link.tcp_connected == 1)
        status.target = tcp.device(link.select_number);
    const QString where = link_status_text(status);
    // This runs ten times a second, so the label and its description are touched only when the
    // text differs.
    if (link_->text() != where) {
        link_->setText(where);
        // A label with a name hides its text from assistive technology: the text is its
        // description.
        link_->setAccessibleDescription(where);
    }

    const std::filesystem::path& current = app_.files().current_file();
    const bool unsaved = app_.image().data_present == 1;
    const QString full = file_status_text(current, unsaved);
    // Shortening in the middle keeps the end of the text, so the extension and the " *" of unsaved
    // changes remain visible. The full text goes to the accessible description and the whole path
    // to the tooltip.
    const QString shown = file_->fontMetrics().elidedText(full, Qt::ElideMiddle, file_->minimumWidth() - 8);
    if (file_->text() != shown) {
        file_->setText(shown);
        file_->setAccessibleDescription(full);
        QString tip = current.empty() ? QStringLiteral("無題")
                                      : QFile::decodeName(QByteArray::fromStdString(current.string()));
        if (unsaved)
            tip += QStringLiteral("\n保存されていない変更があります");
        file_->setToolTip(tip);
    }
}

void MainWindow::fill_recent_menu()
{
    // Clearing also deletes the old actions, which the menu owns, together with their connections.
    recent_->clear();
    const std::vector<std::filesystem::path> files = app_.files().recent_files();
    int number = 0;
    for (const std::filesystem::path& file : files) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(file.string()));
        // The room is the width of 60 letters M, so a path in narrower letters may show more than
        // 60 characters.
        const QString shown = recent_->fontMetrics().elidedText(
            path, Qt::ElideMiddle,
            recent_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * kRecentPathChars);
        // The entries get the mnemonics 1, 2 and so on. The path is filled in last, so a "%1"
        // within a file name is not taken for a place marker.
        QAction* item = recent_->addAction(QStringLiteral("&%1 %2").arg(++number).arg(shown));
        item->setToolTip(path);
        // The path is captured by copy because the list it comes from ends with this function.
        connect(item, &QAction::triggered, this, [this, file] { app_.files().open_recent(file); });
    }
    // With no recent files the submenu is greyed instead of opening empty.
    recent_->setEnabled(!files.empty());
}

void MainWindow::update_clock()
{
    // Date and time are taken from a single reading of the clock, so they cannot disagree at
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = status_date_text(now.date());
    const QString time = status_time_text(now.time());
    if (date_->text() != date)
        date_->setText(date);
    if (time_->text() != time)
        time_->setText(time);
}

void MainWindow::run_command(int id)
{
    // How the last run ended stays on the status bar until the next command (or 10 s).
    statusBar()->clearMessage();
    // Sent before the command is carried out, so receivers hear of it even while the command's
    // dialog is still open.
    emit command_run(id);
    switch (id) {
    case command::kExit:
        // Exit takes the same way as the window's close button, so closeEvent can still defer or
        // refuse it.
        close();
        return;
    case command::kFileNew:
        app_.files().new_file();
        return;
    case command::kFileOpen:
        app_.files().open_file();
        return;
    case command::kFileSave:
        app_.files().save();
        return;
    case command::kFileSaveAs:
        app_.files().save_as();
        return;
    case command::kFileExport:
        settings_text::export_yaml(app_.image(), app_.ui());
        return;
    case command::kFileImport:
        settings_text::import_yaml(app_.image(), app_.link(), app_.ui());
        return;
    case command::kTrace:
        show_trace_window();
        return;
    default:
        break;
    }
    // Everything else opens a dialog from the table in dialog_commands.cpp.
    if (const DialogOpener open = dialog_opener(id)) {
        // An id without an entry in the table gives a null opener, and nothing more happens. The
        // title is read from the link state after the opener returns, so a role changed in the
        // dialog must be stored by then.
        open(app_.dialogs(), this);
        // The role may have changed in "クライアント/サーバー".
        update_title();
    }
}

void MainWindow::show_trace_window()
{
    // Made once and then reused. It has this window as its Qt parent as well as the unique_ptr as
    // owner; the member is destroyed before the QMainWindow base deletes its children, so the
    // trace window leaves the parent's list first and is deleted only once.
    if (!trace_window_)
        trace_window_ = std::make_unique<TraceWindow>(app_.trace(), app_.ui(), this);
    trace_window_->show();
    // Raising and activating matter when the window is already open but lies behind others.
    trace_window_->raise();
    trace_window_->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (app_.guard().busy()) {
        // Link work runs (a TCP/IP reply wait paints the window but takes no input): the
        // close comes once it has returned.
        event->ignore();
        // The window may be gone by the time the deferred close runs; the QPointer is null then
        // and the close is skipped.
        const QPointer<MainWindow> self(this);
        // The deferred close enters closeEvent again from the top, so the guard and request_exit
        // are both asked anew.
        app_.guard().run_or_defer([self] {
            if (self)
                self->close();
        });
        return;
    }
    // When the application refuses the exit, the window stays open and the program goes on.
    if (!app_.request_exit()) {
        event->ignore();
        return;
    }
    event->accept();
    // main connects this signal to quit. Closing the window would not end the program by itself,
    // because quitting on the last closed window is switched off there.
    emit exit_accepted();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The Windows version sat at the screen origin and counted clicks at screen x, y < 20;
    // here the window is placed by the window manager, so the corner is the window's own.
    const QPoint at = mapFromGlobal(event->globalPos());
    tqz::LinkState& link = app_.link();
    // The corner covers 0 to 19 on both axes. The clicks must follow one another: nine in the
    // corner and one elsewhere put the count back to 0. The count is kept in the link state, not
    // in the window.
    if (at.x() >= 0 && at.x() < kCornerSize && at.y() >= 0 && at.y() < kCornerSize)
        ++link.corner_clicks;
    else
        link.corner_clicks = 0;
    event->accept();
    if (link.corner_clicks >= kCornerClicksToOpen) {
        // Reset before the dialog opens, so opening it again takes ten new clicks.
        link.corner_clicks = 0;
        run_command(command::kReadSettings);
    }
}
