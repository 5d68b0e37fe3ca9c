#include "frame_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/model/escaped_text.h"

namespace tqz::sim {

FrameLog::~FrameLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FrameLog::open(const std::filesystem::path& file, std::string* error)
{
    const auto fail = [&](const std::string& reason) {
        if (error != nullptr)
            *error = "cannot open " + file.string() + ": " + reason;
        return false;
    };
    // O_NONBLOCK: opening a named pipe for writing would otherwise wait for a reader, deaf to
    // the signals that end the simulator. Without a reader the open fails with ENXIO.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno == ENXIO ? "a named pipe that no process reads" : std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return fail(reason);
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    regular_ = S_ISREG(info.st_mode);
    dropped_ = 0;
    return true;
}

void FrameLog::frame(std::string_view bytes)
{
    write_line(escape_bytes(bytes));
}

void FrameLog::overlong()
{
    write_line(kOverlongLogLine);
}

// A pipe or a terminal stays non-blocking: a reader that stops reading costs one short wait,
// and the lines it did not take are counted in the next line that gets through,
// so the device keeps answering and a signal still ends it. (A pipe takes a line of up to
// PIPE_BUF bytes whole or not at all; a line cut short on a terminal is ended first.)
void FrameLog::write_line(std::string_view text)
{
    if (fd_ < 0)
        return;
    std::string line;
    if (cut_)
        line += '\n';
    if (dropped_ > 0)
        line += "(" + std::to_string(dropped_) + " lines not taken by the reader of the log)\n";
    line.append(text);
    line += '\n';
    constexpr int kWaitMs = 200;
    std::string_view rest = line;
    bool waited = false;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written >= 0) {
            rest.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (!regular_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd_, POLLOUT, 0};
            // Once a line was left out, the reader is known to be stalled: no more waits.
            if (!waited && dropped_ == 0 && ::poll(&ready, 1, kWaitMs) > 0) {
                waited = true;
                continue;
            }
            ++dropped_;
            if (rest.size() != line.size())
                cut_ = true;
            return;
        }
        // The reader went away or the disk failed: nothing further is logged.
        ::close(fd_);
        fd_ = -1;
        return;
    }
    dropped_ = 0;
    cut_ = false;
}

}  // namespace tqz::sim
