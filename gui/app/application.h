// The program's state and its start and exit. The application owns the one configuration
// image and the one link state, the transports, the user interface and the main window; a
// tqz::Session refers to them for every send and dispatch.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include <QObject>
#include <QPointer>

#include "app/file_commands.h"
#include "link/link_state.h"
#include "link/session.h"
#include "link/link_io_router.h"
#include "model/config_image.h"
#include "link/reentrancy_guard.h"
#include "link/serial_transport.h"
#include "app/single_instance.h"
#include "link/tcp_transport.h"
#include "ui/user_interface.h"

class MainWindow;
class SettingsDialog;

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(std::unique_ptr<UserInterface> ui);
    ~Application() override;

    // Start-up, in this order: refuse a second copy ("２重に起動はできません"), clear the
    // TCP/IP bookkeeping, reset the image to its defaults, read the preferences, create and
    // show the main window, and open the serial port when the stored interface is serial.
    // False when the start was refused.
    bool start();

    // The exit path of the File menu and of the window's close box: refused while TCP/IP is
    // connected; otherwise the unsaved-data question, then every socket is closed. True when
    // the program may end.
    bool request_exit();

    // The main window's 100 ms work for the link: the reply time-out and the pending
    // acknowledgement (skipped while other link work runs).
    void reply_timer_tick();

    // The dialog that is open now receives the reply notifications of the TCP/IP link.
    void set_reply_window(SettingsDialog* dialog);
    SettingsDialog* reply_window() const;

    // Writes one key of the preferences file at once; a failed write is ignored.
    void write_preference(std::string_view key, int value);
    void write_preference(std::string_view key, std::string_view value);

    tqz::ConfigImage& image() { return *image_; }
    tqz::LinkState& link() { return *link_; }
    tqz::Session& session() { return session_; }
    UserInterface& ui() { return *ui_; }
    ReentrancyGuard& guard() { return guard_; }
    SerialTransport& serial() { return serial_; }
    TcpTransport& tcp() { return tcp_; }
    FileCommands& files() { return files_; }
    MainWindow* main_window() const { return window_.get(); }
    const std::filesystem::path& preferences_file() const { return preferences_file_; }
    bool running() const { return running_; }

private:
    void post_reply_notification(int select_number);

    std::unique_ptr<UserInterface> ui_;
    std::unique_ptr<tqz::ConfigImage> image_;
    std::unique_ptr<tqz::LinkState> link_;
    std::filesystem::path preferences_file_;
    ReentrancyGuard guard_;
    SerialTransport serial_;
    TcpTransport tcp_;
    LinkIoRouter io_;
    tqz::Session session_;
    FileCommands files_;
    SingleInstance instance_;
    QPointer<SettingsDialog> reply_window_;
    std::unique_ptr<MainWindow> window_;
    bool running_ = false;
};
