/*
 * Builds the program's shared state and carries it from start to exit. The constructor ties the
 * transports, session and dialogs together by reference; start() claims the single instance, fills
 * image and link from defaults and preferences, and only then creates the window. Later starts
 * arrive as a signal, and their file is opened through guard_, as the reply timer's check is, so
 * neither cuts into link work under way. request_exit() asks its questions before it closes
 * anything.
 */
#include "gui/app/application.h"

#include <QApplication>
#include <QFile>
#include <QPointer>

#include "core/link/command_link.h"
#include "gui/app/main_window.h"
#include "core/model/preferences.h"
#include "gui/app/preferences_location.h"
#include "gui/link/serial_device.h"
#include "gui/text/cp932_codec.h"
#include "gui/text/title_text.h"

// Members are built in the order of the header, so serial_ receives a reference to session_ before
// session_ is built: its constructor may keep the reference but not use it.
Application::Application(std::unique_ptr<UserInterface> ui)
    : ui_(std::move(ui)), image_(std::make_unique<tqz::ConfigImage>()),
      link_(std::make_unique<tqz::LinkState>()), preferences_(preferences_file_path()),
      reply_windows_(guard_, *ui_), serial_(session_, guard_, preferences_.file()),
      tcp_(*link_, *image_, *ui_, guard_),
      io_(serial_, tcp_), session_{*image_, *link_, io_, *ui_, &trace_, &reply_windows_},
      files_(*image_, *link_, *ui_, preferences_.file(), glyphs_.files),
      dialogs_{session_, guard_, reply_windows_, preferences_, tcp_, serial_, *ui_, glyphs_, page_choices_}
{
    tcp_.set_trace(&trace_);
    trace_.set_title_text([](std::string_view sjis) { return title_to_text(sjis).toUtf8().toStdString(); });
    trace_.set_serial_name_source(
        [this] { return serial_.is_open() ? "serial " + serial_.device() : std::string(); });
}

Application::~Application()
{
    // The window and its dialogs go first: they refer to everything else.
    window_.reset();
    placement_.reset();
}

namespace {

QByteArray file_bytes(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    std::error_code ignored;
    // Made absolute here because the running copy may have another working directory: "a.dat"
    // started in /data is handed over as "/data/a.dat". An empty path stays empty, which raises
    // the window and opens nothing.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
    return QByteArray::fromStdString((absolute.empty() ? file : absolute).string());
}

}  // namespace

bool Application::start(const std::filesystem::path& file)
{
    if (!instance_.acquire()) {
        if (!instance_.hand_over(file_bytes(file)))
            ui_->message(tqz::kAppCaption, "２重に起動はできません", tqz::BoxIcon::none, false);
        return false;
    }
    instance_.listen();
    connect(&instance_, &SingleInstance::started_again, this,
            [this](const QByteArray& handed) { started_again(std::filesystem::path(handed.toStdString())); });
    std::error_code ignored;
    // Looked up before anything below can write the file, which would hide a first start.
    const bool first_start = !std::filesystem::exists(preferences_.file(), ignored);
    tqz::reset_link_state(*link_);
    tqz::reset_config_image(*image_, *link_);
    tqz::read_preferences(*link_, *image_, preferences_.file());
    const std::optional<std::string> completion = tqz::read_preference(preferences_.file(),
                                                                       tqz::kKeyShowCompletion);
    // A missing entry counts as on; only a stored value that reads as 0 turns the boxes off.
    reply_windows_.set_completion_boxes(!completion || tqz::preference_to_int(*completion) != 0);

    placement_ = std::make_unique<WindowPlacement>(preferences_);
    window_ = std::make_unique<MainWindow>(*this);
    ui_->set_owner(window_.get());
    running_ = true;
    window_->show();

    if (first_start)
        choose_first_link();
    else if (tqz::is_serial(*link_))
        serial_.follow_link_settings();
    if (!file.empty())
        files_.open_recent(file);
    return true;
}

void Application::choose_first_link()
{
    const std::optional<FirstLinkChoice> choice = ui_->choose_first_link();
    // Cancelled: nothing is written and the link keeps what start() has read.
    if (!choice)
        return;
    tqz::PreferenceEntries entries{{std::string(tqz::kKeyInterface), choice->tcp ? "1" : "0"}};
    if (!choice->tcp) {
        entries.emplace_back(std::string(tqz::kKeyComPort), "0");
        entries.emplace_back(serial_device_key(0), choice->device);
    }
    // A failed write only warns; the choice still holds for this run through link_.
    if (const tqz::PreferenceWriteResult result = tqz::write_preferences(preferences_.file(), entries);
        !result.ok)
        tqz::show_warning(*ui_, "環境設定を保存できません\n" + result.error);
    link_->interface_kind = choice->tcp ? 1 : 0;
    if (!choice->tcp)
        link_->com_port = 0;
    window_->update_menu_enabling();
    serial_.follow_link_settings();
}

void Application::started_again(const std::filesystem::path& file)
{
    if (!window_)
        return;
    // The dialog in use comes to the front with the window it belongs to.
    QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window_.get();
    window_->showNormal();
    window_->raise();
    // Raised after the window, so that an open dialog lies above it.
    front->raise();
    front->activateWindow();
    if (file.empty())
        return;
    const QPointer<MainWindow> window(window_.get());
    // The work may run later, so it holds its own copy of the path and checks the window and open
    // dialogs at that time, not now.
    guard_.run_or_defer([this, window, file] {
        if (!window)
            return;
        if (QApplication::activeModalWidget()) {
            tqz::show_warning(*ui_, "Can't file open\n" + file.string() +
                                        ": 開いているダイアログを閉じてから開いてください");
            return;
        }
        files_.open_recent(file);
    });
}

bool Application::request_exit()
{
    // A TCP/IP link that is up is closed on the way out, when the operator says so.
    if (link_->tcp_connected == 1 &&
        ui_->choose(tqz::kAppCaption, "TCP/IPが接続されています。切断して終了しますか？",
                    {"切断して終了", "キャンセル"}, 1) != 0)
        return false;
    // Cancel here leaves the TCP/IP connection up, since sockets are closed only after the last
    // question.
    if (!files_.confirm_discard_or_save())
        return false;
    running_ = false;
    tcp_.tcp_close_all();
    return true;
}

void Application::reply_timer_tick()
{
    guard_.run_if_free([this] { tqz::check_reply_timeout(session_); });
}
