/*
 * Queues a whole command on a connected socket and flushes it; true does not mean the device
 * received it.
 */
#include "gui/link/socket_write.h"

#include <QTcpSocket>

bool write_command(QTcpSocket* socket, std::string_view command)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const auto size = static_cast<qint64>(command.size());
    if (socket->write(command.data(), size) != size)
        return false;
    socket->flush();
    return true;
}
