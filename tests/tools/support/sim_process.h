// The simulator (or another of the project's programs) as a child process of one test.
//
//     auto sim = SimProcess::listening({"--log", log.string()});
//     LineSocket device;
//     ASSERT_TRUE(device.connect_to(sim->port()));
//
// The process is started with exactly the arguments given; the object kills and reaps it
// when it goes. Waiting is bounded by generous time-outs; nothing here measures time.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tqz::test {

inline constexpr int kProcessTimeoutMs = 15000;

// Qt's process and socket classes want an application object; the first call makes one
// (it lives until the test program ends).
void ensure_qt_application();

// The simulator's path in the build tree.
QString sim_program();
#ifdef TQZ_CLI_PATH
// The command-line tool's path in the build tree (SimProcess starts it just as well).
QString cli_program();
#endif

class SimProcess {
public:
    explicit SimProcess(const QStringList& arguments, const QString& program = sim_program());
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The simulator with "--tcp-listen 0" and `extra`, after it has said where it listens;
    // check port() != 0.
    static std::unique_ptr<SimProcess> listening(const QStringList& extra = {},
                                                 int timeout_ms = kProcessTimeoutMs);

    bool started() const { return started_; }
    const QStringList& arguments() const { return arguments_; }

    // The next line of standard output that begins with `prefix` (lines before it are
    // passed over), without its line end; nullopt when the process ends or the time runs out.
    std::optional<std::string> wait_for_line(std::string_view prefix, int timeout_ms = kProcessTimeoutMs);
    // Waits for "listening on ADDRESS:PORT" and keeps the port; 0 when it did not come.
    quint16 wait_for_port(int timeout_ms = kProcessTimeoutMs);
    quint16 port() const { return port_; }

    // Every line of standard output read so far, and what came on standard error.
    const std::vector<std::string>& output_lines() const { return lines_; }
    std::string error_output();

    // The FILE given with "--log FILE" or "--log=FILE", empty when none.
    std::filesystem::path log_path() const;
    // The log's lines as they stand now, without line ends.
    std::vector<std::string> log_lines() const;
    // Waits until the log holds at least `count` lines.
    bool wait_for_log_lines(std::size_t count, int timeout_ms = kProcessTimeoutMs) const;

    // Waits for the process to end by itself: its exit code, or -1 when it crashed or was
    // still running when the time ran out.
    int wait_for_exit(int timeout_ms = kProcessTimeoutMs);
    // SIGTERM, then wait_for_exit.
    int terminate(int timeout_ms = kProcessTimeoutMs);

    QProcess& process() { return process_; }

private:
    void take_output();

    QStringList arguments_;
    QProcess process_;
    bool started_ = false;
    std::string partial_;             // standard output after the last line end
    std::vector<std::string> lines_;  // complete lines
    std::size_t next_line_ = 0;       // lines before it were passed by wait_for_line
    std::string errors_;
    quint16 port_ = 0;
};

}  // namespace tqz::test
