/*
 * Opens, configures, reads and writes the one serial port of the link. follow_link_settings turns
 * the stored choice into a call of open or close; received bytes go from on_ready_read through the
 * guard to drain, which feeds the assembler and hands each finished line to the reply dispatch.
 * open records device_ before it tries the port, because the failure texts and the next comparison
 * in follow_link_settings read it.
 */
#include "gui/link/serial_transport.h"

#include <cerrno>
#include <unistd.h>

#include <QByteArray>
#include <QStringList>

#include "core/link/failure_detail.h"
#include "core/link/reply_dispatch.h"
#include "core/link/serial_line_setup.h"
#include "gui/link/reentrancy_guard.h"
#include "gui/link/serial_device.h"
#include "gui/link/serial_permission.h"

SerialTransport::SerialTransport(tqz::Session& session, ReentrancyGuard& guard,
                                 std::filesystem::path preferences_file, QObject* parent)
    : QObject(parent), session_(session), guard_(guard), preferences_file_(std::move(preferences_file))
{
}

std::string SerialTransport::device_of(int com_port) const
{
    return serial_device_path(preferences_file_, com_port);
}

void SerialTransport::follow_link_settings()
{
    if (!tqz::is_serial(session_.link)) {
        close();
        return;
    }
    const std::string device = device_of(session_.link.com_port);
    // Devices are compared, not COM numbers: when COM1 and COM2 both name /dev/ttyUSB0, switching
    // between them keeps the port open. The isOpen test is needed because a failed open also
    // leaves its path in device_ and must be tried again.
    if (port_.isOpen() && device == device_)
        return;
    open(device);
}

SerialTransport::~SerialTransport()
{
    if (port_.isOpen())
        port_.close();
}

void SerialTransport::report(std::string_view box, const QString& reason)
{
    std::string text(box);
    if (!reason.isEmpty()) {
        text += '\n';
        text += reason.toStdString();
    }
    tqz::show_error(session_.prompter, text);
}

QString SerialTransport::port_name() const
{
    return QString::fromStdString(tqz::serial_port_text(session_.link.com_port, device_));
}

QString SerialTransport::open_failure_reason() const
{
    const QString device = port_name();
    // Qt reports PermissionError also for a port that another process has open, so access() is
    // asked as well and the group hint is given only for EACCES. errno must be read straight after
    // access(), before another call changes it.
    if (port_.error() == QSerialPort::PermissionError && access(device_.c_str(), R_OK | W_OK) != 0 &&
        errno == EACCES)
        return device + QStringLiteral(": Permission denied: ") +
               QString::fromStdString(permission_hint(device_access(device_)));
    if (port_.error() == QSerialPort::DeviceNotFoundError)
        return device + QStringLiteral(": no such device");
    return device + QStringLiteral(": ") + port_.errorString();
}

void SerialTransport::open(const std::string& device)
{
    close();
    device_ = device;
    session_.link.serial_device = device;
    port_.setPortName(QString::fromStdString(device));

    // A port that does not open gets one box with the reason: the settings that follow
    // could only fail because of it.
    if (!port_.open(QIODevice::ReadWrite)) {
        report("Miss! File Open", open_failure_reason());
        return;
    }

    // Reading is driven by the port's notification of received bytes.
    connect(&port_, &QSerialPort::readyRead, this, &SerialTransport::on_ready_read, Qt::UniqueConnection);

    port_.setReadBufferSize(kReadBufferBytes);
    if (!port_.clear(QSerialPort::AllDirections))
        report("Miss! Buffer Set", port_name() + QStringLiteral(": ") + port_.errorString());
    port_.clearError();

    const QString name = port_name();
    const int fd = static_cast<int>(port_.handle());
    if (const auto reason = tqz::set_serial_read_timeouts(fd))
        report("Miss! Time Out Set", name + QStringLiteral(": ") + QString::fromLocal8Bit(reason->c_str()));

    const std::vector<tqz::SerialSetupFailure> failures = tqz::set_serial_line_settings(
        fd, tqz::is_pseudo_terminal(device, fd));
    // Refused settings share one box: two failures read "name: setting: reason; setting: reason".
    if (!failures.empty()) {
        QStringList parts;
        for (const tqz::SerialSetupFailure& failure : failures)
            parts << QString::fromStdString(failure.setting) + QStringLiteral(": ") +
                         QString::fromLocal8Bit(failure.reason.c_str());
        report("Miss! Set Comm State", name + QStringLiteral(": ") + parts.join(QStringLiteral("; ")));
    }
}

void SerialTransport::close()
{
    if (!port_.isOpen())
        return;
    port_.close();
    // A line half collected on the old port is no reply of the new one.
    assembler_.clear();
}

void SerialTransport::write(std::string_view frame)
{
    if (!port_.isOpen())
        return;
    port_.write(frame.data(), static_cast<qint64>(frame.size()));
}

void SerialTransport::on_ready_read()
{
    // One drain reads all that has arrived, so five notifications during an open box add a single
    // entry to the guard. The flag falls before drain runs, so bytes that arrive during a dispatch
    // can queue the next one.
    if (drain_queued_)
        return;
    drain_queued_ = true;
    guard_.run_or_defer([this] {
        drain_queued_ = false;
        drain();
    });
}

void SerialTransport::drain()
{
    // The port is tested again on each pass because a dispatch runs other code between the reads.
    // With 1300 bytes waiting, the reads take 600, 600 and 100; an unfinished line stays in the
    // assembler for the next drain.
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const QByteArray chunk = port_.read(kReadChunkBytes);
        if (chunk.isEmpty())
            break;
        const auto result = assembler_.feed(
            std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        if (result.status == tqz::SerialLineAssembler::Status::line)
            tqz::dispatch_serial_reply(session_, result.line);
        else if (result.status == tqz::SerialLineAssembler::Status::too_long)
            tqz::discard_overlong_serial_reply(session_);
    }
}
