// What the link needs of a transport. The program implements it with the serial port and
// the sockets; the command-line tool with its own links; tests with a loopback fake.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace tqz {

struct LinkState;

class LinkIo {
public:
    virtual ~LinkIo() = default;

    // Starts one write of a framed command on the serial port; completion is not awaited.
    virtual void serial_write(std::string_view frame) = 0;

    // Sends a command on the TCP link chosen by the link state (the client socket, or the
    // server slot `select_number`). False when it could not be sent.
    virtual bool tcp_write(const LinkState& link, std::string_view command) = 0;

    // Waits, without spinning, for bytes on the same socket until `deadline` (the reply's,
    // set at its send: link.tcp_reply_deadline); bytes already there are taken at once.
    // Returns the count received (0 when the peer closed), or -1 when nothing came in time.
    virtual long tcp_receive(const LinkState& link, char* buffer, std::size_t capacity,
                             std::chrono::steady_clock::time_point deadline) = 0;
};

}  // namespace tqz
