/*
 * Passes each call on unchanged to the serial or the TCP transport and hands the TCP results
 * straight back. It holds both by reference, so they must outlive the router.
 */
#include "gui/link/link_io_router.h"

#include "gui/link/serial_transport.h"
#include "gui/link/tcp_transport.h"

LinkIoRouter::LinkIoRouter(SerialTransport& serial, TcpTransport& tcp) : serial_(serial), tcp_(tcp) {}

void LinkIoRouter::serial_write(std::string_view frame)
{
    serial_.write(frame);
}

bool LinkIoRouter::tcp_write(const tqz::LinkState& link, std::string_view command)
{
    return tcp_.write(link, command);
}

long LinkIoRouter::tcp_receive(const tqz::LinkState& link, char* buffer, std::size_t capacity,
                               std::chrono::steady_clock::time_point deadline)
{
    return tcp_.receive(link, buffer, capacity, deadline);
}
