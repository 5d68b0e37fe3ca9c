/*
 * Runs a program as a child process and sorts its output into lines a test can wait for.
 * take_output is the one place that drains both pipes; the waiting calls run it and then look at
 * what it stored. next_line_ is a cursor into the stored lines, so successive waits move forward
 * through the output. The log functions bypass the pipes and read the file from disk on each call.
 */
#include "support/sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace tqz::test {

void ensure_qt_application()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "tool_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

QString sim_program()
{
    return QStringLiteral(TQZ_SIM_PATH);
}

#ifdef TQZ_CLI_PATH
QString cli_program()
{
    return QStringLiteral(TQZ_CLI_PATH);
}
#endif

SimProcess::SimProcess(const QStringList& arguments, const QString& program) : arguments_(arguments)
{
    ensure_qt_application();
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setReadChannel(QProcess::StandardOutput);
    process_.start(program, arguments_);
    // A program that cannot be launched leaves started_ false, which makes later waits give up at
    // once.
    started_ = process_.waitForStarted(kProcessTimeoutMs);
}

SimProcess::~SimProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        // kill only sends the signal; this wait reaps the child before the QProcess is destroyed.
        process_.waitForFinished(kProcessTimeoutMs);
    }
}

std::unique_ptr<SimProcess> SimProcess::listening(const QStringList& extra, int timeout_ms)
{
    // Port 0 lets the system choose a free port, which the child then reports in its output.
    auto sim = std::make_unique<SimProcess>(QStringList{"--tcp-listen", "0"} + extra);
    sim->wait_for_port(timeout_ms);
    return sim;
}

void SimProcess::take_output()
{
    const QByteArray bytes = process_.readAllStandardOutput();
    partial_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // A read may end in mid-line: "ab\r\ncd" stores "ab" and keeps "cd" in partial_ until its LF
    // arrives. A last line without LF never reaches lines_.
    for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
        std::string line = partial_.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        partial_.erase(0, end + 1);
    }
    const QByteArray errors = process_.readAllStandardError();
    errors_.append(errors.constData(), static_cast<std::size_t>(errors.size()));
}

std::optional<std::string> SimProcess::wait_for_line(std::string_view prefix, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        take_output();
        for (; next_line_ < lines_.size(); ++next_line_) {
            if (std::string_view(lines_[next_line_]).starts_with(prefix))
                return lines_[next_line_++];
        }
        // Checked only after the output was taken and searched, so the last lines of an ended
        // process are still found.
        if (!started_ || process_.state() == QProcess::NotRunning || deadline.hasExpired())
            return std::nullopt;
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

quint16 SimProcess::wait_for_port(int timeout_ms)
{
    const std::optional<std::string> line = wait_for_line("listening on ", timeout_ms);
    if (!line)
        return 0;
    // The last colon is the one before the port, even if the address has colons: "[::1]:5000"
    // gives 5000.
    const std::size_t colon = line->rfind(':');
    if (colon == std::string::npos)
        return 0;
    port_ = static_cast<quint16>(std::stoi(line->substr(colon + 1)));
    return port_;
}

std::string SimProcess::error_output()
{
    take_output();
    return errors_;
}

std::filesystem::path SimProcess::log_path() const
{
    // The first match wins; a final "--log" with no value after it is ignored. 6 is the length of
    // "--log=".
    for (qsizetype i = 0; i < arguments_.size(); ++i) {
        const QString& argument = arguments_[i];
        if (argument == "--log" && i + 1 < arguments_.size())
            return arguments_[i + 1].toStdString();
        if (argument.startsWith("--log="))
            return argument.mid(6).toStdString();
    }
    return {};
}

std::vector<std::string> SimProcess::log_lines() const
{
    std::vector<std::string> lines;
    const std::filesystem::path file = log_path();
    if (file.empty())
        return lines;
    std::ifstream in(file, std::ios::binary);
    // getline also yields a last line without LF, so a line still being written counts. A file
    // that cannot be opened gives no lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool SimProcess::wait_for_log_lines(std::size_t count, int timeout_ms) const
{
    const QDeadlineTimer deadline(timeout_ms);
    // Polls by rereading the whole file; the count is tested before the deadline, so even a zero
    // time-out checks once.
    while (log_lines().size() < count) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int SimProcess::wait_for_exit(int timeout_ms)
{
    if (!started_)
        return -1;
    // waitForFinished returns false for a process that has already ended, hence the state test
    // first.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeout_ms))
        return -1;
    take_output();
    if (process_.exitStatus() != QProcess::NormalExit)
        return -1;
    return process_.exitCode();
}

// A program that does not handle SIGTERM dies of it, which counts as a crash and gives -1.
int SimProcess::terminate(int timeout_ms)
{
    if (process_.state() != QProcess::NotRunning)
        process_.terminate();
    return wait_for_exit(timeout_ms);
}

}  // namespace tqz::test
