// The program's state and its start and exit. The application owns the one configuration
// image and the one link state, the transports, the user interface and the main window; a
// tqz::Session refers to them for every send and dispatch. Only the main window knows the
// application: dialogs get the narrower DialogContext (dialogs()).
#pragma once

#include <filesystem>
#include <memory>

#include <QObject>

#include "gui/app/file_commands.h"
#include "gui/app/preferences_writer.h"
#include "gui/app/single_instance.h"
#include "gui/app/window_placement.h"
#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/reply_windows.h"
#include "gui/glyphs/glyph_workspace.h"
#include "gui/link/link_io_router.h"
#include "core/link/link_state.h"
#include "gui/link/reentrancy_guard.h"
#include "gui/link/serial_transport.h"
#include "core/link/link_trace.h"
#include "core/link/session.h"
#include "gui/link/tcp_transport.h"
#include "core/model/config_image.h"
#include "gui/ui/user_interface.h"

class MainWindow;

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(std::unique_ptr<UserInterface> ui);
    ~Application() override;

    // Start-up, in this order: refuse a second copy ("２重に起動はできません"), clear the
    // TCP/IP bookkeeping, reset the image to its defaults, read the preferences, create and
    // show the main window, and open the serial port when the stored interface is serial.
    // Without a preferences file (the first start) the operator picks the interface first
    // (choose_first_link). Then `file`, when given, is opened as File → Open does. When
    // another copy runs, `file` is handed to it (it raises its window) and the start ends
    // without a word; a copy that does not answer gives the "２重に起動はできません" box.
    // False when the start was refused or handed over.
    bool start(const std::filesystem::path& file = {});

    // A later start reached this copy: the main window comes to the front and opens `file`
    // (empty: none) once no dialog and no link work is under way.
    void started_again(const std::filesystem::path& file);

    // The exit path of the File menu and of the window's close box: while TCP/IP is connected
    // it offers "切断して終了"; then the unsaved-data question, then every socket is closed.
    // True when the program may end.
    bool request_exit();

    // The main window's 100 ms work for the link: the reply time-out and the pending
    // acknowledgement (skipped while other link work runs).
    void reply_timer_tick();

    // What the dialogs may reach of the program.
    const DialogContext& dialogs() const { return dialogs_; }

    tqz::ConfigImage& image() { return *image_; }
    tqz::LinkState& link() { return *link_; }
    tqz::Session& session() { return session_; }
    // Every frame sent and every reply received (the trace window shows it).
    tqz::LinkTrace& trace() { return trace_; }
    UserInterface& ui() { return *ui_; }
    ReentrancyGuard& guard() { return guard_; }
    SerialTransport& serial() { return serial_; }
    TcpTransport& tcp() { return tcp_; }
    FileCommands& files() { return files_; }
    MainWindow* main_window() const { return window_.get(); }
    const std::filesystem::path& preferences_file() const { return preferences_.file(); }
    bool running() const { return running_; }

    // The instance of this copy (its lock and the socket later starts reach it on).
    SingleInstance& instance() { return instance_; }

private:
    // The first start's question (UserInterface::choose_first_link): where the device is.
    void choose_first_link();

    std::unique_ptr<UserInterface> ui_;
    std::unique_ptr<tqz::ConfigImage> image_;
    std::unique_ptr<tqz::LinkState> link_;
    PreferencesWriter preferences_;
    ReentrancyGuard guard_;
    ReplyWindows reply_windows_;
    SerialTransport serial_;
    TcpTransport tcp_;
    LinkIoRouter io_;
    tqz::LinkTrace trace_;
    tqz::Session session_;
    FileCommands files_;
    SingleInstance instance_;
    GlyphWorkspace glyphs_;
    tqz::PageChoices page_choices_;
    DialogContext dialogs_;
    std::unique_ptr<WindowPlacement> placement_;
    std::unique_ptr<MainWindow> window_;
    bool running_ = false;
};
