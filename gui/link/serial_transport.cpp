#include "link/serial_transport.h"

#include <cerrno>
#include <unistd.h>

#include <QByteArray>
#include <QStringList>

#include "link/reply_dispatch.h"
#include "link/serial_line_setup.h"
#include "link/reentrancy_guard.h"
#include "link/serial_device.h"

SerialTransport::SerialTransport(tqz::Session& session, ReentrancyGuard& guard, QObject* parent)
    : QObject(parent), session_(session), guard_(guard)
{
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

QString SerialTransport::open_failure_reason() const
{
    const QString device = QString::fromStdString(device_);
    if (port_.error() == QSerialPort::PermissionError && access(device_.c_str(), R_OK | W_OK) != 0 &&
        errno == EACCES)
        return device + QStringLiteral(": Permission denied: the user is not in the dialout group");
    if (port_.error() == QSerialPort::DeviceNotFoundError)
        return device + QStringLiteral(": no such device");
    return device + QStringLiteral(": ") + port_.errorString();
}

void SerialTransport::open(const std::string& device)
{
    device_ = device;
    port_.setPortName(QString::fromStdString(device));

    const bool opened = port_.open(QIODevice::ReadWrite);
    const QString not_open = QString::fromStdString(device) + QStringLiteral(" is not open");
    if (!opened)
        report("Miss! File Open", open_failure_reason());

    // Reading is driven by the port's notification of received bytes.
    if (opened)
        connect(&port_, &QSerialPort::readyRead, this, &SerialTransport::on_ready_read);
    else
        report("Miss! Mask Set", not_open);

    if (opened) {
        port_.setReadBufferSize(kReadBufferBytes);
        if (!port_.clear(QSerialPort::AllDirections))
            report("Miss! Buffer Set", QString::fromStdString(device) + QStringLiteral(": ") + port_.errorString());
        port_.clearError();
    } else {
        report("Miss! Buffer Set", not_open);
    }

    const QString name = QString::fromStdString(device);
    const int fd = opened ? static_cast<int>(port_.handle()) : -1;
    if (!opened)
        report("Miss! Time Out Set", not_open);
    else if (const auto reason = tqz::set_serial_read_timeouts(fd))
        report("Miss! Time Out Set", name + QStringLiteral(": ") + QString::fromLocal8Bit(reason->c_str()));

    if (!opened) {
        report("Miss! Set Comm State", not_open);
        return;
    }
    const std::vector<tqz::SerialSetupFailure> failures =
        tqz::set_serial_line_settings(fd, tqz::is_pseudo_terminal(device, fd));
    if (!failures.empty()) {
        QStringList parts;
        for (const tqz::SerialSetupFailure& failure : failures)
            parts << QString::fromStdString(failure.setting) + QStringLiteral(": ") +
                         QString::fromLocal8Bit(failure.reason.c_str());
        report("Miss! Set Comm State", name + QStringLiteral(": ") + parts.join(QStringLiteral("; ")));
    }
}

void SerialTransport::write(std::string_view frame)
{
    if (!port_.isOpen())
        return;
    port_.write(frame.data(), static_cast<qint64>(frame.size()));
}

void SerialTransport::on_ready_read()
{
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
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const QByteArray chunk = port_.read(kReadChunkBytes);
        if (chunk.isEmpty())
            break;
        const auto result = assembler_.feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        if (result.status == tqz::SerialLineAssembler::Status::line)
            tqz::dispatch_serial_reply(session_, result.line);
        else if (result.status == tqz::SerialLineAssembler::Status::too_long)
            tqz::discard_overlong_serial_reply(session_);
    }
}
