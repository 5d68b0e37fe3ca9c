#include "app/application.h"

#include "link/command_link.h"
#include "app/main_window.h"
#include "model/preferences.h"
#include "app/preferences_location.h"
#include "link/serial_device.h"
#include "text/cp932_codec.h"
#include "text/title_text.h"

Application::Application(std::unique_ptr<UserInterface> ui)
    : ui_(std::move(ui)), image_(std::make_unique<tqz::ConfigImage>()),
      link_(std::make_unique<tqz::LinkState>()), preferences_(preferences_file_path()),
      reply_windows_(guard_), serial_(session_, guard_, preferences_.file()),
      tcp_(*link_, *image_, *ui_, guard_),
      io_(serial_, tcp_), session_{*image_, *link_, io_, *ui_, &trace_, &reply_windows_},
      files_(*image_, *link_, *ui_, preferences_.file(), glyphs_.files),
      dialogs_{session_, guard_, reply_windows_, preferences_, tcp_, serial_, *ui_, glyphs_, page_choices_}
{
    trace_.set_title_text([](std::string_view sjis) { return title_to_text(sjis).toUtf8().toStdString(); });
    trace_.set_serial_name_source(
        [this] { return serial_.is_open() ? "serial " + serial_.device() : std::string(); });
}

Application::~Application()
{
    // The window and its dialogs go first: they refer to everything else.
    window_.reset();
}

bool Application::start()
{
    if (!instance_.acquire()) {
        ui_->message(tqz::kAppCaption, "２重に起動はできません", tqz::BoxIcon::none, false);
        return false;
    }
    tqz::reset_link_state(*link_);
    tqz::reset_config_image(*image_, *link_);
    tqz::read_preferences(*link_, *image_, preferences_.file());

    window_ = std::make_unique<MainWindow>(*this);
    ui_->set_owner(window_.get());
    running_ = true;
    window_->show();

    if (tqz::is_serial(*link_))
        serial_.follow_link_settings();
    return true;
}

bool Application::request_exit()
{
    if (link_->tcp_connected == 1) {
        tqz::show_error(*ui_, "TCP/IPを切断してください。");
        return false;
    }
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
