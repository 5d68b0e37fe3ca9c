#include "app/application.h"

#include "link/command_link.h"
#include "app/main_window.h"
#include "model/preferences.h"
#include "app/preferences_location.h"
#include "link/serial_device.h"
#include "dialogs/settings_dialog.h"

Application::Application(std::unique_ptr<UserInterface> ui)
    : ui_(std::move(ui)),
      image_(std::make_unique<tqz::ConfigImage>()),
      link_(std::make_unique<tqz::LinkState>()),
      preferences_file_(preferences_file_path()),
      serial_(session_, guard_),
      tcp_(*link_, *image_, *ui_, guard_),
      io_(serial_, tcp_, [this](int select_number) { post_reply_notification(select_number); }),
      session_{*image_, *link_, io_, *ui_},
      files_(*image_, *link_, *ui_)
{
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
    tqz::read_preferences(*link_, *image_, preferences_file_);

    window_ = std::make_unique<MainWindow>(*this);
    ui_->set_owner(window_.get());
    running_ = true;
    window_->show();

    if (tqz::is_serial(*link_))
        serial_.open(serial_device_path(preferences_file_, link_->com_port));
    return true;
}

bool Application::request_exit()
{
    if (link_->tcp_connected == 1) {
        tqz::show_error(*ui_, "TCP/IPを切断してください。");
        return false;
    }
    files_.confirm_discard_or_save();
    running_ = false;
    tcp_.tcp_close_all();
    return true;
}

void Application::reply_timer_tick()
{
    guard_.run_if_free([this] { tqz::check_reply_timeout(session_); });
}

void Application::set_reply_window(SettingsDialog* dialog)
{
    reply_window_ = dialog;
}

SettingsDialog* Application::reply_window() const
{
    return reply_window_;
}

void Application::post_reply_notification(int select_number)
{
    (void)select_number;
    SettingsDialog* target = reply_window_;
    if (!target)
        return;  // the dialog has closed: the notification is lost, as a posted message was
    const QPointer<SettingsDialog> dialog(target);
    QMetaObject::invokeMethod(target, [this, dialog] {
        guard_.run_or_defer([dialog] {
            if (dialog)
                dialog->reply_notification();
        });
    }, Qt::QueuedConnection);
}

void Application::write_preference(std::string_view key, int value)
{
    ensure_preferences_directory();
    tqz::write_preference(preferences_file_, key, value);
}

void Application::write_preference(std::string_view key, std::string_view value)
{
    ensure_preferences_directory();
    tqz::write_preference(preferences_file_, key, value);
}
