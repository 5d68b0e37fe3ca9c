/*
 * Runs the simulator as a child process and observes it through two channels: standard output,
 * consumed line by line, and a log file of received frames, read afresh on each query. Output
 * lines are therefore used up by waiting for them, while frames can be asked for repeatedly.
 */
#include "sim_runner.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QUuid>

// The random part of the log name keeps several simulators in one folder from sharing a log.
SimRunner::SimRunner(const QStringList& arguments, const QString& log_dir)
    : log_file_(log_dir + QStringLiteral("/sim-") + QUuid::createUuid().toString(QUuid::Id128) +
                QStringLiteral(".log"))
{
    QStringList all = arguments;
    all << QStringLiteral("--log") << log_file_;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program(), all);
    process_.waitForStarted(kTimeoutMs);
}

SimRunner::~SimRunner()
{
    // Asks the process to end first and kills it only after kTimeoutMs (15 s) has passed without
    // an exit.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kTimeoutMs)) {
            process_.kill();
            process_.waitForFinished(kTimeoutMs);
        }
    }
}

QString SimRunner::program()
{
#ifdef TQZ_SIM_PATH
    return QStringLiteral(TQZ_SIM_PATH);
#else
    // With no path configured the process cannot start, and wait_for_line() then returns empty
    // without waiting out its time.
    return QString();
#endif
}

QString SimRunner::wait_for_line(const QString& prefix, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        // next_line_ persists between calls and moves past lines that do not match, so lines must
        // be awaited in the order they are printed.
        while (next_line_ < lines_.size()) {
            const QString line = lines_.at(next_line_++);
            if (line.startsWith(prefix))
                return line;
        }
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return QString();
        // Waits at most 200 ms at a time, so the deadline and the process state are looked at
        // regularly.
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
        partial_ += process_.readAllStandardOutput();
        qsizetype end = 0;
        // Only complete lines are taken; a piece without its newline stays in partial_ until the
        // rest arrives, which also keeps a multi-byte UTF-8 character from being decoded in
        // halves.
        while ((end = partial_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(partial_.left(end)).trimmed();
            partial_.remove(0, end + 1);
        }
    }
}

quint16 SimRunner::wait_for_port()
{
    const QString line = wait_for_line(QStringLiteral("listening on "));
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
    // Takes the digits after the last colon, so a line ending in ":5000" gives 5000. An empty line
    // has no colon and gives 0, as does text that is not a number.
    return colon < 0 ? 0 : static_cast<quint16>(line.mid(colon + 1).toUInt());
}

QStringList SimRunner::frames() const
{
    QFile file(log_file_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Splitting after the final newline yields an empty piece, which would otherwise count as
        // a frame.
        if (!line.isEmpty())
            result << QString::fromLatin1(line);
    }
    return result;
}

bool SimRunner::wait_for_frames(int count, int timeout_ms) const
{
    return QTest::qWaitFor([&] { return frames().size() >= count; }, timeout_ms);
}

QString SimRunner::last_frame() const
{
    const QStringList all = frames();
    return all.isEmpty() ? QString() : all.last();
}
