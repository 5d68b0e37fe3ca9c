// A command onto a device's socket, as the TCP/IP link and the parallel push send it.
#pragma once

#include <string_view>

class QTcpSocket;

// Writes all of `command` to `socket` and flushes it; false when there is no socket, it is not
// connected or it takes less than the whole command.
bool write_command(QTcpSocket* socket, std::string_view command);
