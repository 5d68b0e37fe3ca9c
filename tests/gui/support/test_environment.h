// What every test of the program needs: its own configuration and runtime directories
// (so the preferences file and the single-instance lock are the test's own), and an
// application with a recording user interface.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QTemporaryDir>

#include "gui/app/application.h"
#include "recording_ui.h"

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    std::filesystem::path dir() const;
    std::filesystem::path preferences_file() const;
    // Writes one key of the preferences file before the application starts.
    void preference(const std::string& key, const std::string& value) const;
    // The preferences of a program on the TCP/IP interface (no serial port is opened). This and
    // use_serial leave the send-all dialog's backup unticked; the backup's tests tick it.
    void use_tcp(int client_server = 0) const;
    // The preferences of a TCP/IP client whose one host is 127.0.0.1:`port`, selected.
    void use_loopback_client(int port) const;
    // The preferences of a program on a serial interface whose COM1 is `device`.
    void use_serial(const std::string& device, int rs_control) const;

    // A new application (not started) whose boxes go to `ui`.
    std::unique_ptr<Application> make_application();
    // make_application, then start(); fails the test when the start was refused.
    std::unique_ptr<Application> start_application();

    RecordingUserInterface* ui = nullptr;

private:
    QTemporaryDir temp_;
    QByteArray old_config_;
    QByteArray old_runtime_;
};

// A free TCP port on the loopback interface (bound and released again).
quint16 free_tcp_port();
