/*
 * Turns a LinkStatus and the current file's path into the texts of the status bar.
 * link_status_text tests serial first, then the TCP/IP client, then the server, and the first
 * branch that fits returns, so a field of another mode may hold anything without showing. Both
 * TCP/IP modes write addresses through peer_text.
 */
#include "gui/app/link_status.h"

#include <QFile>

#include "core/link/link_state.h"

QString peer_text(const TcpPeer& peer)
{
    return QStringLiteral("%1.%2.%3.%4:%5")
        .arg(peer.address[0])
        .arg(peer.address[1])
        .arg(peer.address[2])
        .arg(peer.address[3])
        .arg(peer.port);
}

QString link_status_text(const LinkStatus& status)
{
    if (!status.tcp) {
        QString text = status.rs485 ? QStringLiteral("RS-485 ") : QStringLiteral("RS-232C ");
        text += QFile::decodeName(QByteArray::fromStdString(status.device));
        if (!status.port_open)
            return text + QStringLiteral(" 未接続");
        if (status.rs485) {
            // Two digits, padded with a zero: address 5 gives " 05". A negative address counts as
            // broadcast too, like kBroadcastAddress and above.
            text += status.target_address >= tqz::kBroadcastAddress || status.target_address < 0
                        ? QStringLiteral(" FF")  // broadcast
                        : QStringLiteral(" %1").arg(status.target_address, 2, 10, QLatin1Char('0'));
        }
        return text;
    }
    if (!status.server) {
        // An established connection wins over a pending one when both are set.
        if (status.connected)
            return QStringLiteral("TCP/IP ") + peer_text(*status.connected) + QStringLiteral(" 接続中");
        if (status.connecting)
            return QStringLiteral("TCP/IP ") + peer_text(*status.connecting) + QStringLiteral(" 接続待ち");
        return QStringLiteral("TCP/IP 未接続");
    }
    if (!status.listening)
        return QStringLiteral("サーバー 未接続");
    const QString devices = QStringLiteral("サーバー %1台").arg(status.devices);
    if (status.target)
        return devices + QStringLiteral(" → ") + peer_text(*status.target);
    return devices + QStringLiteral(" 送信先なし");
}

QString file_status_text(const std::filesystem::path& file, bool unsaved)
{
    // An empty path means no file has been named yet; otherwise only the last path component is
    // shown.
    const QString name = file.empty()
                             ? QStringLiteral("無題")
                             : QFile::decodeName(QByteArray::fromStdString(file.filename().string()));
    return unsaved ? name + QStringLiteral(" *") : name;
}
