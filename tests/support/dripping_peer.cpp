/*
 * Serves one TCP client from a background thread, with a pipe as the stop signal. The constructor
 * starts the thread only once the socket listens; a failed step before that leaves the port at 0.
 * The destructor writes to the pipe, which every poll also watches, then joins the thread.
 */
#include "support/dripping_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tqz::test {

DrippingPeer::DrippingPeer(std::string bytes, std::chrono::milliseconds interval, bool close_after)
    : bytes_(std::move(bytes)), interval_(interval), close_after_(close_after)
{
    if (::pipe(stop_) != 0)
        return;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return;
    // Port 0 here lets the system pick a free one; getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

DrippingPeer::~DrippingPeer()
{
    // The byte is never read, so the pipe stays readable and ends later waits too.
    if (stop_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(stop_[1], &byte, 1);
    }
    // Joined before the closes, as the thread may still be polling these descriptors.
    if (thread_.joinable())
        thread_.join();
    for (const int fd : {listener_, stop_[0], stop_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void DrippingPeer::run()
{
    // Waits for `fd` to become readable, or for the stop; false on the stop.
    const auto wait_readable = [this](int fd, int timeout_ms) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout_ms);
        // A time-out (0) counts as true, a failed poll as a stop.
        return ready >= 0 && (fds[1].revents & POLLIN) == 0;
    };
    if (!wait_readable(listener_, -1))
        return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return;
    char buffer[4096];
    if (wait_readable(connection, -1) && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            // Polls only the stop pipe: a sleep of one interval that the destructor can cut short.
            if (!wait_readable(stop_[0], static_cast<int>(interval_.count())))
                break;
            // With MSG_NOSIGNAL a client that has gone fails the send instead of raising SIGPIPE.
            if (::send(connection, &bytes_[i], 1, MSG_NOSIGNAL) != 1)
                break;
            sent_.store(i + 1);
        }
    }
    // Keep the connection until the end; take in what comes meanwhile.
    while (!close_after_ && wait_readable(connection, -1) &&
           ::recv(connection, buffer, sizeof buffer, 0) > 0) {}
    ::close(connection);
}

}  // namespace tqz::test
