// The device's serial line on a POSIX terminal, set up the same way by the program and the
// command-line tool: 38400 baud, 8 data bits, even parity, 1 stop bit, RTS/CTS and XON/XOFF
// flow control (XON 0x11, XOFF 0x13), received parity not checked, every byte passed through
// unchanged, and reads that return at once with whatever is queued. The caller opens the
// port (QSerialPort) and hands its descriptor here. This is the one file of the core that
// talks to the operating system: termios, and the device numbers of pseudo-terminals.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tqz {

// True when `path` (after following links) or the open descriptor `fd` (-1: none) is the
// slave side of a pseudo-terminal: no modem lines, and no parity.
bool is_pseudo_terminal(const std::string& path, int fd = -1);

// One setting the line did not take.
struct SerialSetupFailure {
    std::string setting;  // "38400 baud", "even parity", "RTS/CTS flow control", ...
    std::string reason;   // the system's reason, or that the driver does not keep it
};

// VMIN 0 and VTIME 0. The system's reason when the line refuses them.
std::optional<std::string> set_serial_read_timeouts(int fd);

// Every other setting in one write, then each read back; on a real line DTR is raised too.
// Empty when the line took everything. A pseudo-terminal takes no parity and has no modem
// lines (RTS/CTS, DTR): what it refuses of those is what it is, not a failure.
std::vector<SerialSetupFailure> set_serial_line_settings(int fd, bool pseudo_terminal);

}  // namespace tqz
