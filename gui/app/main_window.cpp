#include "app/main_window.h"

#include "link/trace_window.h"

#include <array>

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/app_images.h"
#include "app/application.h"
#include "app/command_ids.h"
#include "app/dialog_commands.h"
#include "app/status_clock.h"

namespace {

// Width of the Windows version's main window; the status bar's date part ends at 500 pixels.
constexpr int kMinimumWidth = 611;
constexpr int kDatePartWidth = 500;

struct ToolButton {
    int image;
    int id;
    const char* tooltip;
};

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

MainWindow::MainWindow(Application& app, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      app_(app)
{
    setObjectName(QStringLiteral("main_window"));
    setWindowIcon(program_icon());
    setContextMenuPolicy(Qt::DefaultContextMenu);
    auto* content = new QWidget(this);
    content->setFixedHeight(0);
    setCentralWidget(content);
    build_menus();
    build_toolbar();
    build_status_bar();
    update_title();
    update_menu_enabling();
    update_clock();
    fix_size();
    move(0, 0);

    timer_.setInterval(kTimerPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &MainWindow::tick);
    timer_.start();
}

MainWindow::~MainWindow() = default;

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
    QMenu* file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ"));
    add_item(file, command::kFileNew, QStringLiteral("新規作成"));
    add_item(file, command::kFileOpen, QStringLiteral("開く"));
    add_item(file, command::kFileSave, QStringLiteral("上書き保存"));
    add_item(file, command::kFileSaveAs, QStringLiteral("名前を付けて保存"));
    file->addSeparator();
    add_item(file, command::kExit, QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了"));

    QMenu* settings = bar->addMenu(QStringLiteral("設定"));
    add_item(settings, command::kDateTime, QStringLiteral("日付，時刻"));
    add_item(settings, command::kTitles, QStringLiteral("タイトル"));
    add_item(settings, command::kTitlePosition, QStringLiteral("タイトル表示位置"));
    add_item(settings, command::kAutoSwitching, QStringLiteral("自動切換え"));
    add_item(settings, command::kSchedule, QStringLiteral("スケジュール"));
    add_item(settings, command::kAlarm, QStringLiteral("アラーム"));
    add_item(settings, command::kRemote, QStringLiteral("リモート"));
    add_item(settings, command::kOther, QStringLiteral("その他"));
    add_item(settings, command::kDisplayPage, QStringLiteral("表示ページ"));
    settings->addSeparator();
    add_item(settings, command::kGlyphInsertion, QStringLiteral("外字挿入"));
    QMenu* glyph_lists = settings->addMenu(QStringLiteral("外字一覧"));
    add_item(glyph_lists, command::kGlyphListSmall, QStringLiteral("外字小文字"));
    add_item(glyph_lists, command::kGlyphListMedium, QStringLiteral("外字中文字"));
    add_item(glyph_lists, command::kGlyphListLarge, QStringLiteral("外字大文字"));
    settings->addSeparator();
    add_item(settings, command::kSendAll, QStringLiteral("全項目の設定"));
    add_item(settings, command::kCompare, QStringLiteral("機器と比較"));
    add_item(settings, command::kSlaveAddress, QStringLiteral("機器のスレーブアドレス"));
    QMenu* maintenance = settings->addMenu(QStringLiteral("メンテナンス"));
    add_item(maintenance, command::kReadSettings, QStringLiteral("設定項目の読み込み"));

    QMenu* interface = bar->addMenu(QStringLiteral("インターフェイス"));
    add_item(interface, command::kInterface, QStringLiteral("インターフェイスの設定"));
    add_item(interface, command::kSerialPort, QStringLiteral("RS-232C/485の設定"));
    add_item(interface, command::kClientServer, QStringLiteral("クライアント/サーバー"));
    add_item(interface, command::kTcpIp, QStringLiteral("TCP/IPの設定"));

    QMenu* protocol = bar->addMenu(QStringLiteral("プロトコル"));
    add_item(protocol, command::kProtocol, QStringLiteral("プロトコルの設定"));

    QMenu* information = bar->addMenu(QStringLiteral("情報"));
    add_item(information, command::kVersion, QStringLiteral("TQZ470NRV のﾊﾞｰｼﾞｮﾝ情報."));
    add_item(information, command::kAboutGlyphs, QStringLiteral("外字について"));
    add_item(information, command::kTrace, QStringLiteral("通信ログ"));

    // The enabling follows the interface whenever a menu opens.
    for (QMenu* menu : {file, settings, glyph_lists, maintenance, interface, protocol, information})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::update_menu_enabling);
}

void MainWindow::build_toolbar()
{
    toolbar_ = addToolBar(QStringLiteral("toolbar"));
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->toggleViewAction()->setEnabled(false);
    toolbar_->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolButton& button : kToolButtons) {
        QAction* item = toolbar_->addAction(QIcon(toolbar_image(button.image)), QString());
        item->setObjectName(QStringLiteral("tool_%1").arg(button.id));
        item->setData(button.id);
        item->setToolTip(QString::fromUtf8(button.tooltip));
        const int id = button.id;
        connect(item, &QAction::triggered, this, [this, id] { run_command(id); });
        actions_[id] = item;
    }
}

void MainWindow::build_status_bar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("status_bar"));
    bar->setSizeGripEnabled(false);
    date_ = new QLabel(bar);
    date_->setObjectName(QStringLiteral("status_date"));
    time_ = new QLabel(bar);
    time_->setObjectName(QStringLiteral("status_time"));
    time_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    time_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    time_->setMinimumWidth(time_->fontMetrics().horizontalAdvance(QStringLiteral("00：00：00")) + 16);
    date_->setFixedWidth(kDatePartWidth - 12);
    bar->addWidget(date_);
    bar->addWidget(time_, 1);
}

void MainWindow::fix_size()
{
    ensurePolished();
    if (layout())
        layout()->activate();
    const QSize hint = sizeHint();
    const int time_part = time_->minimumWidth() + 16;
    const int width = std::max({kMinimumWidth, hint.width(), kDatePartWidth + time_part,
                                menuBar()->sizeHint().width(), toolbar_->sizeHint().width() + 8});
    setFixedSize(width, hint.height());
}

void MainWindow::update_title()
{
    setWindowTitle(tqz::is_server(app_.link()) ? QStringLiteral("TQZ-470N Server Program")
                                                  : QStringLiteral("TQZ-470N Client Program"));
}

void MainWindow::update_menu_enabling()
{
    const tqz::LinkState& link = app_.link();
    const bool tcp = tqz::is_tcp(link);
    action(command::kSerialPort)->setEnabled(!tcp);
    action(command::kClientServer)->setEnabled(tcp);
    action(command::kTcpIp)->setEnabled(tcp);
    action(command::kSlaveAddress)->setEnabled(tqz::uses_slave_address(link));
}

QAction* MainWindow::action(int id) const
{
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::tick()
{
    app_.reply_timer_tick();
    update_clock();
}

void MainWindow::update_clock()
{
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
    emit command_run(id);
    switch (id) {
    case command::kExit:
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
    case command::kTrace:
        show_trace_window();
        return;
    default:
        break;
    }
    // Everything else opens a dialog from the table in dialog_commands.cpp.
    if (const DialogOpener open = dialog_opener(id)) {
        open(app_.dialogs(), this);
        // The role may have changed in "クライアント/サーバー".
        update_title();
    }
}

void MainWindow::show_trace_window()
{
    if (!trace_window_)
        trace_window_ = std::make_unique<TraceWindow>(app_.trace(), app_.ui(), this);
    trace_window_->show();
    trace_window_->raise();
    trace_window_->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!app_.request_exit()) {
        event->ignore();
        return;
    }
    event->accept();
    emit exit_accepted();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The Windows version sat at the screen origin and counted clicks at screen x, y < 20;
    // here the window is placed by the window manager, so the corner is the window's own.
    const QPoint at = mapFromGlobal(event->globalPos());
    tqz::LinkState& link = app_.link();
    if (at.x() >= 0 && at.x() < kCornerSize && at.y() >= 0 && at.y() < kCornerSize)
        ++link.corner_clicks;
    else
        link.corner_clicks = 0;
    event->accept();
    if (link.corner_clicks >= kCornerClicksToOpen) {
        link.corner_clicks = 0;
        run_command(command::kReadSettings);
    }
}
