/*
 * Configures an already open serial descriptor through termios and reports what the line did not
 * accept. is_pseudo_terminal supplies the flag that set_serial_line_settings uses to excuse
 * missing parity and modem lines. Both setters read the current settings, change their own fields
 * and write the whole structure back, so neither undoes the other.
 */
#include "core/link/serial_line_setup.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace tqz {

namespace {

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

std::string system_reason()
{
    // Reads errno, so it must be called directly after the failing call, before another one can
    // overwrite it.
    return std::strerror(errno);
}

// Unix98 pseudo-terminal slaves have the major numbers 136 to 143.
bool is_pty_device(const struct stat& info)
{
    // st_rdev has a meaning for device files alone, so other file types are ruled out before the
    // major number is taken.
    if (!S_ISCHR(info.st_mode))
        return false;
    const unsigned int kind = major(info.st_rdev);
    return kind >= 136 && kind <= 143;
}

}  // namespace

bool is_pseudo_terminal(const std::string& path, int fd)
{
    std::error_code ec;
    if (!path.empty()) {
        // The error_code overload keeps a missing path from throwing; the checks then go on with
        // stat and the descriptor.
        const std::filesystem::path target = std::filesystem::canonical(path, ec);
        if (!ec && target.string().starts_with("/dev/pts/"))
            return true;
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && is_pty_device(info))
            return true;
    }
    struct stat info {};
    return fd >= 0 && fstat(fd, &info) == 0 && is_pty_device(info);
}

std::optional<std::string> set_serial_read_timeouts(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return system_reason();
    // With both at 0 a read returns at once, with 0 bytes if nothing is queued. These two count in
    // non-canonical mode, which set_serial_line_settings selects by clearing ICANON.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return system_reason();
    return std::nullopt;
}

std::vector<SerialSetupFailure> set_serial_line_settings(int fd, bool pseudo_terminal)
{
    std::vector<SerialSetupFailure> failures;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        failures.push_back({"line settings", system_reason()});
        return failures;
    }
    // Every byte passes through: no line editing, echo, signals or CR/LF translation.
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | ISTRIP | INLCR | IGNCR | ICRNL | INPCK |
                                               PARMRK | IXANY);
    settings.c_cflag |= CREAD | CLOCAL;
    // 38400 8E1 with both kinds of flow control.
    cfsetispeed(&settings, B38400);
    cfsetospeed(&settings, B38400);
    // CSIZE is a field of several bits, so it is cleared before CS8 is set. PARENB with PARODD
    // clear means even parity.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB);
    settings.c_cflag |= CS8 | PARENB | CRTSCTS;
    settings.c_iflag |= IXON | IXOFF;
    settings.c_cc[VSTART] = kXon;
    settings.c_cc[VSTOP] = kXoff;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        failures.push_back({"line settings", system_reason()});
        return failures;
    }

    // A driver may take the write and keep less of it.
    termios kept{};
    if (tcgetattr(fd, &kept) != 0) {
        failures.push_back({"line settings", system_reason()});
        return failures;
    }
    // On a pseudo-terminal a lost PARENB adds no entry, but a lost baud rate still does.
    const auto check = [&](bool ok, const char* setting, bool modem_or_parity) {
        if (!ok && !(pseudo_terminal && modem_or_parity))
            failures.push_back({setting, "the driver does not keep it"});
    };
    check(cfgetispeed(&kept) == B38400 && cfgetospeed(&kept) == B38400, "38400 baud", false);
    check((kept.c_cflag & CSIZE) == CS8, "8 data bits", false);
    check((kept.c_cflag & (PARENB | PARODD)) == PARENB, "even parity", true);
    check((kept.c_cflag & CSTOPB) == 0, "1 stop bit", false);
    check((kept.c_cflag & CRTSCTS) != 0, "RTS/CTS flow control", true);
    check((kept.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF) && kept.c_cc[VSTART] == kXon &&
              kept.c_cc[VSTOP] == kXoff,
          "XON/XOFF flow control", false);

    if (!pseudo_terminal) {
        // TIOCMBIS raises the given bit and leaves the other modem lines as they are.
        int dtr = TIOCM_DTR;
        if (ioctl(fd, TIOCMBIS, &dtr) != 0)
            failures.push_back({"DTR", system_reason()});
    }
    return failures;
}

}  // namespace tqz
