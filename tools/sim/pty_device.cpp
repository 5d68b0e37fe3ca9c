/*
 * Runs the device model behind a pseudo-terminal. open() prepares the descriptors, then the
 * symbolic link, then the stream and the two notifiers, and has to succeed before bytes can move.
 * Input goes from read_available() into the DeviceStream; replies come back through write_bytes(),
 * wait in pending_ and leave through write_pending(). What the terminal does not take at once
 * stays in pending_ until the write notifier fires, so the event loop is not held up by a program
 * that reads slowly.
 */
#include "pty_device.h"

#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tqz::sim {

namespace {

// Reads errno, so it has to come right after the failed call, before another system call changes
// it.
std::string system_error(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The target of the symbolic link at `path`, empty when there is none.
std::string link_target(const std::string& path)
{
    char target[PATH_MAX];
    // readlink() adds no terminating NUL, so the string is built from the returned length.
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0)
        return {};
    return std::string(target, static_cast<std::size_t>(length));
}

}  // namespace

PtyDevice::PtyDevice(DeviceModel& model, FrameLog& log, ReplyTiming timing)
    : model_(model), log_(log), timing_(timing)
{
}

PtyDevice::~PtyDevice()
{
    // The notifiers watch master_, so they go before the descriptor is closed. After an open()
    // that failed early they are still null, which delete accepts.
    delete read_notifier_;
    delete write_notifier_;
    // link_path_ is empty unless open() got as far as making the link.
    if (!link_path_.empty() && link_target(link_path_) == device_name_)
        ::unlink(link_path_.c_str());
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool PtyDevice::open(const std::string& link_path, std::string* error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        *error = system_error("posix_openpt");
        return false;
    }
    // The slave side cannot be opened until the master has been granted and unlocked.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        *error = system_error("grantpt/unlockpt");
        return false;
    }
    char name[PATH_MAX];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        *error = system_error("ptsname");
        return false;
    }
    device_name_ = name;

    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        *error = system_error("open " + device_name_);
        return false;
    }
    // Raw: no echo, no CR/LF translation, no line editing; what the program writes reaches
    // the device byte for byte and the other way round.
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0) {
        *error = system_error("tcgetattr");
        return false;
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B38400);
    ::cfsetospeed(&settings, B38400);
    if (::tcsetattr(slave_, TCSANOW, &settings) != 0) {
        *error = system_error("tcsetattr");
        return false;
    }
    // read_available() and write_pending() loop until the call would block; on a blocking master
    // that last call would stop the event loop.
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = system_error("fcntl");
        return false;
    }

    struct stat existing {};
    // lstat() looks at the link itself, so a link left behind with a dead target is found and
    // replaced too.
    if (::lstat(link_path.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            *error = link_path + " exists and is not a symbolic link";
            return false;
        }
        if (::unlink(link_path.c_str()) != 0) {
            *error = system_error("remove the old link " + link_path);
            return false;
        }
    }
    if (::symlink(device_name_.c_str(), link_path.c_str()) != 0) {
        *error = system_error("symlink " + link_path);
        return false;
    }
    // Set only once the link is ours, since the destructor removes what this names.
    link_path_ = link_path;

    stream_ = new DeviceStream(
        model_, log_, timing_, [this](const QByteArray& bytes) { write_bytes(bytes); }, this);
    read_notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
    QObject::connect(read_notifier_, &QSocketNotifier::activated, this, [this] { read_available(); });
    write_notifier_ = new QSocketNotifier(master_, QSocketNotifier::Write);
    // A terminal is writable nearly all the time, so this notifier would fire without pause if it
    // were on while pending_ is empty.
    write_notifier_->setEnabled(false);
    QObject::connect(write_notifier_, &QSocketNotifier::activated, this, [this] { write_pending(); });
    return true;
}

void PtyDevice::read_available()
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count > 0) {
            stream_->receive(QByteArray(buffer, static_cast<qsizetype>(count)));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return;  // EAGAIN: all read; EIO cannot happen while slave_ is open
    }
}

void PtyDevice::write_bytes(const QByteArray& bytes)
{
    // A reply is queued whole or not at all: with 65,000 bytes waiting, 536 more fit the 65,536
    // and 537 are dropped.
    if (pending_.size() + bytes.size() > kMaxPendingOutput)
        return;  // nobody reads the terminal; the oldest replies stay, the newest go
    pending_ += bytes;
    write_pending();
}

void PtyDevice::write_pending()
{
    while (!pending_.isEmpty()) {
        const ssize_t count = ::write(master_, pending_.constData(),
                                      static_cast<std::size_t>(pending_.size()));
        if (count > 0) {
            // The terminal may take only part of the bytes; the rest keeps its place at the front.
            pending_.remove(0, static_cast<qsizetype>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        break;  // EAGAIN: the terminal's input queue is full
    }
    write_notifier_->setEnabled(!pending_.isEmpty());
}

}  // namespace tqz::sim
