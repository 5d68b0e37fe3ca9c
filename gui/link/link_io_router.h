// The transport the core's link code writes to: serial frames go to the serial port, TCP
// commands and reply waits to the sockets.
#pragma once

#include "core/link/link_io.h"

class SerialTransport;
class TcpTransport;

class LinkIoRouter : public tqz::LinkIo {
public:
    LinkIoRouter(SerialTransport& serial, TcpTransport& tcp);

    void serial_write(std::string_view frame) override;
    bool tcp_write(const tqz::LinkState& link, std::string_view command) override;
    long tcp_receive(const tqz::LinkState& link, char* buffer, std::size_t capacity,
                     std::chrono::steady_clock::time_point deadline) override;

private:
    SerialTransport& serial_;
    TcpTransport& tcp_;
};
