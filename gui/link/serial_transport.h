// The serial link: one port, opened and configured at start-up when the stored interface is
// serial, and opened again at once when the operator chooses another COM port or device or
// switches the interface to serial (closed when it is switched to TCP/IP). Bytes arrive through the event loop; a reply line
// ends when a read ends in LF (tqz::SerialLineAssembler) and goes to
// tqz::dispatch_serial_reply. While other link work runs (a box of a dispatch may be open),
// the bytes wait in the port's buffer and are read once that work has returned.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <QObject>
#include <QSerialPort>
#include <QString>

#include "core/link/reply_dispatch.h"
#include "core/link/serial_line.h"
#include "gui/link/serial_link.h"
#include "core/link/session.h"

class ReentrancyGuard;

class SerialTransport : public QObject, public SerialLink {
    Q_OBJECT
public:
    // Driver queue of the Windows version, used as the port's read buffer.
    static constexpr qint64 kReadBufferBytes = 2000;
    // The most bytes taken in one read.
    static constexpr qint64 kReadChunkBytes = 600;

    // The devices of the COM ports are looked up in `preferences_file`.
    SerialTransport(tqz::Session& session, ReentrancyGuard& guard, std::filesystem::path preferences_file,
                    QObject* parent = nullptr);
    ~SerialTransport() override;

    // Opens `device` (closing the port open before) and sets it up as the device's line
    // (tqz::set_serial_line_settings: 38400 baud, 8E1, RTS/CTS and XON/XOFF). A device that does
    // not open shows one box, "Miss! File Open" with the reason on a second line; of an open
    // port, each setting that fails shows its "Miss! ..." box and the following ones are
    // still tried. A pseudo-terminal takes no parity and has no modem lines: those refusals
    // are expected there, no box.
    void open(const std::string& device);
    // Closes the port (nothing when it is not open).
    void close();

    void follow_link_settings() override;
    std::string device_of(int com_port) const override;

    bool is_open() const override { return port_.isOpen(); }
    const std::string& device() const { return device_; }

    // Starts one write of a frame; completion is not awaited, failures are not seen.
    void write(std::string_view frame);

private:
    void on_ready_read();
    void drain();
    void report(std::string_view box, const QString& reason);
    // "COM1 (/dev/ttyUSB0)": the port as the operator named it and its device.
    QString port_name() const;
    QString open_failure_reason() const;

    tqz::Session& session_;
    ReentrancyGuard& guard_;
    std::filesystem::path preferences_file_;
    QSerialPort port_;
    tqz::SerialLineAssembler assembler_;
    std::string device_;
    bool drain_queued_ = false;
};
