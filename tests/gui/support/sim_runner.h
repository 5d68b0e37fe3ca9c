// The real simulator as a child process of one test. It is killed when the object goes.
#pragma once

#include <string>

#include <QProcess>
#include <QString>
#include <QStringList>

class SimRunner {
public:
    static constexpr int kTimeoutMs = 15000;

    // Starts the simulator with `arguments` and "--log FILE" in `log_dir`.
    SimRunner(const QStringList& arguments, const QString& log_dir);
    ~SimRunner();
    SimRunner(const SimRunner&) = delete;
    SimRunner& operator=(const SimRunner&) = delete;

    static QString program();

    // The next line of standard output beginning with `prefix`, empty when none came.
    QString wait_for_line(const QString& prefix, int timeout_ms = kTimeoutMs);
    // For --tcp-listen 0: the port of "listening on 127.0.0.1:PORT", 0 when it did not come.
    quint16 wait_for_port();

    // The frames the simulator received, one per line, CR and LF written as \r and \n.
    QStringList frames() const;
    // Waits until at least `count` frames were received.
    bool wait_for_frames(int count, int timeout_ms = kTimeoutMs) const;
    QString last_frame() const;

    QProcess& process() { return process_; }

private:
    QProcess process_;
    QString log_file_;
    QStringList lines_;
    QByteArray partial_;
    int next_line_ = 0;
};
