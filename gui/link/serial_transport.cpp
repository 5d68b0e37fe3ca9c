#include "link/serial_transport.h"

#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QStringList>

#include "link/reply_dispatch.h"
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

bool SerialTransport::set_read_timeouts(QString* reason)
{
    // A read returns at once with whatever is queued.
    termios settings {};
    const int fd = static_cast<int>(port_.handle());
    if (tcgetattr(fd, &settings) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

bool SerialTransport::set_line_settings(bool pseudo_terminal, QString* reason)
{
    QStringList failures;
    const auto check = [&](bool ok, const char* what) {
        if (!ok)
            failures << QStringLiteral("%1: %2").arg(QLatin1String(what), port_.errorString());
        port_.clearError();
    };
    check(port_.setBaudRate(kBaudRate), "baud rate");
    check(port_.setDataBits(QSerialPort::Data8), "data bits");
    const bool parity = port_.setParity(QSerialPort::EvenParity);
    if (!pseudo_terminal)
        check(parity, "parity");
    port_.clearError();
    check(port_.setStopBits(QSerialPort::OneStop), "stop bits");
    // Qt chooses one kind of flow control; the device expects the RTS/CTS handshake and
    // XON/XOFF both, so XON/XOFF is added to the terminal settings directly.
    check(port_.setFlowControl(QSerialPort::HardwareControl), "flow control");
    termios settings {};
    const int fd = static_cast<int>(port_.handle());
    if (tcgetattr(fd, &settings) == 0) {
        settings.c_iflag |= IXON | IXOFF;
        settings.c_iflag &= ~static_cast<tcflag_t>(IXANY);
        settings.c_cc[VSTART] = 0x11;
        settings.c_cc[VSTOP] = 0x13;
        if (tcsetattr(fd, TCSANOW, &settings) != 0)
            failures << QStringLiteral("XON/XOFF: ") + QString::fromLocal8Bit(std::strerror(errno));
    } else {
        failures << QStringLiteral("XON/XOFF: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (failures.isEmpty())
        return true;
    *reason = QString::fromStdString(device_) + QStringLiteral(": ") + failures.join(QStringLiteral("; "));
    return false;
}

void SerialTransport::open(const std::string& device)
{
    device_ = device;
    const bool pseudo_terminal = is_pseudo_terminal(device);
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

    QString reason;
    if (!opened)
        report("Miss! Time Out Set", not_open);
    else if (!set_read_timeouts(&reason))
        report("Miss! Time Out Set", QString::fromStdString(device) + QStringLiteral(": ") + reason);

    reason.clear();
    if (!opened)
        report("Miss! Set Comm State", not_open);
    else if (!set_line_settings(pseudo_terminal, &reason))
        report("Miss! Set Comm State", reason);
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
