/*
 * Puts the device model on TCP, either as a listener or as a set of clients. TcpListenDevice lets
 * all its connections talk to one model; TcpConnectDevices gives each device its own copy and
 * connects them one after the other, each attempt starting the next when it succeeds or fails. In
 * both, attach_stream() joins a socket to a DeviceStream that takes the received bytes and writes
 * the replies. The handlers run in the Qt event loop and share their counters and flags without
 * locks.
 */
#include "tcp_device.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace tqz::sim {

namespace {

// Checked before a reply is written, so the buffer can pass this limit by one write.
constexpr qint64 kMaxUnsentReplyBytes = 1024 * 1024;

// The stream of one socket: the device answers on the same socket.
DeviceStream* attach_stream(QTcpSocket* socket, DeviceModel& model, FrameLog& log, ReplyTiming timing)
{
    // Small replies go out at once instead of being held back to be joined with later ones.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* stream = new DeviceStream(
        model, log, timing,
        [socket](const QByteArray& bytes) {
            // A peer that sends commands but never reads its answers gets no more of them.
            if (socket->bytesToWrite() > kMaxUnsentReplyBytes)
                return;
            socket->write(bytes);
            // Hands the bytes to the system now, not when control returns to the event loop.
            socket->flush();
        },
        socket);
    QObject::connect(socket, &QTcpSocket::readyRead, stream,
                     [socket, stream] { stream->receive(socket->readAll()); });
    return stream;
}

void say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

TcpListenDevice::TcpListenDevice(DeviceModel& model, FrameLog& log, ReplyTiming timing, int idle_timeout_ms)
    : model_(model), log_(log), timing_(timing), idle_timeout_ms_(idle_timeout_ms)
{
    // The backlog takes effect only if it is set before listen().
    server_.setListenBacklogSize(kListenBacklog);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept_pending(); });
}

TcpListenDevice::~TcpListenDevice()
{
    // The connections go with the server; they must not call back into this object then.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        QObject::disconnect(socket, nullptr, this, nullptr);
}

bool TcpListenDevice::listen(const QString& address, quint16 port, QString* error)
{
    QHostAddress host;
    // Takes IP addresses only; a host name is not looked up.
    if (!host.setAddress(address)) {
        *error = QStringLiteral("'%1' is not an IP address").arg(address);
        return false;
    }
    if (!server_.listen(host, port)) {
        *error = server_.errorString();
        return false;
    }
    return true;
}

void TcpListenDevice::accept_pending()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // With 16 open, the next is aborted before it is counted or given a handler, so its end
        // does not lower open_connections_.
        if (open_connections_ >= kMaxListenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_connections_;
        attach_stream(socket, model_, log_, timing_);
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --open_connections_;
            // The socket is still sending this signal, so it must not be deleted on the spot.
            socket->deleteLater();
        });
        if (idle_timeout_ms_ > 0) {
            // Restarted by every receive and by every reply that goes out (a late answer of
            // --delay is no idleness of the peer).
            auto* idle = new QTimer(socket);
            idle->setSingleShot(true);
            idle->setInterval(idle_timeout_ms_);
            const auto restart = [idle] { idle->start(); };
            QObject::connect(socket, &QTcpSocket::readyRead, idle, restart);
            QObject::connect(socket, &QTcpSocket::bytesWritten, idle, restart);
            const std::string seconds = std::to_string(idle_timeout_ms_ / 1000);
            QObject::connect(idle, &QTimer::timeout, socket, [socket, seconds] {
                say("closed " + socket->peerAddress().toString().toStdString() + ":" +
                    std::to_string(socket->peerPort()) + ": nothing received for " + seconds + " s");
                // abort() drops unsent replies and emits disconnected, whose handler above lowers
                // the count and frees the socket; the timer goes with it as its child.
                socket->abort();
            });
            // Started right away, so a peer that never sends anything is closed as well.
            idle->start();
        }
    }
}

TcpConnectDevices::TcpConnectDevices(const DeviceModel& prototype, int count,
                                     const std::function<std::string(int)>& mac_of, FrameLog& log,
                                     ReplyTiming timing, QString host, quint16 port, int reconnect_ms)
    : log_(log), timing_(timing), host_(std::move(host)), port_(port), reconnect_ms_(reconnect_ms)
{
    for (int number = 1; number <= count; ++number) {
        // Held by pointer so that a Device keeps its address while the vector grows; the socket
        // handlers and the reconnect timer keep references to it.
        auto device = std::make_unique<Device>(Device{number, prototype});
        device->model.image().eth_mac_address = mac_of(number);
        devices_.push_back(std::move(device));
    }
}

TcpConnectDevices::~TcpConnectDevices()
{
    // The sockets are children of this object; stop them from calling back while they go.
    for (const auto& device : devices_) {
        if (device->socket != nullptr)
            QObject::disconnect(device->socket, nullptr, this, nullptr);
    }
}

// Starts the first device only; start_next() carries the chain on from there.
void TcpConnectDevices::start()
{
    if (!devices_.empty())
        connect_device(*devices_.front());
}

void TcpConnectDevices::connect_device(Device& device)
{
    auto* socket = new QTcpSocket(this);
    // Set before connecting, because connection_ended() takes a socket as current only if it is
    // the one stored here.
    device.socket = socket;
    device.connected = false;
    QObject::connect(socket, &QTcpSocket::connected, this, [this, &device, socket] {
        device.connected = true;
        any_connected_ = true;
        attach_stream(socket, device.model, log_, timing_);
        say("device " + std::to_string(device.number) + " connected");
        start_next(device);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, this,
                     [this, &device, socket] { connection_ended(device, socket); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this,
                     [this, &device, socket](QAbstractSocket::SocketError) {
                         if (device.connected)
                             return;  // "disconnected" follows and ends the connection
                         std::fprintf(stderr, "tqz470nrv-sim: device %d cannot connect: %s\n", device.number,
                                      qPrintable(socket->errorString()));
                         connection_ended(device, socket);
                         // A device that cannot connect still starts the next one, otherwise the
                         // chain would stop at the first failure.
                         start_next(device);
                     });
    socket->connectToHost(host_, port_);
}

void TcpConnectDevices::start_next(Device& device)
{
    // A device that reconnects comes here again; without the flag it would start its successor a
    // second time, over the connection that one already has.
    if (device.next_started)
        return;
    device.next_started = true;
    // Numbers start at 1 and indexes at 0, so a device's number is the index of its successor.
    // With three devices, device 3 finds 3 < 3 false and the chain ends.
    if (static_cast<std::size_t>(device.number) < devices_.size())
        connect_device(*devices_[static_cast<std::size_t>(device.number)]);
}

void TcpConnectDevices::connection_ended(Device& device, QTcpSocket* socket)
{
    if (device.socket != socket)
        return;  // this attempt was already dealt with
    device.socket = nullptr;
    device.connected = false;
    // No later signal of this socket may reach this object, since the device may soon have a new
    // one.
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    if (reconnect_ms_ > 0) {
        // With `this` as context the timer does not fire after this object is gone. A device that
        // will reconnect is never marked ended, so all_ended_ is not called in this mode.
        QTimer::singleShot(reconnect_ms_, this, [this, &device] { connect_device(device); });
        return;
    }
    device.ended = true;
    // Devices not yet started are not marked ended, so early failures do not finish the run while
    // others still wait their turn.
    const bool all_ended = std::all_of(devices_.begin(), devices_.end(),
                                       [](const auto& d) { return d->ended; });
    if (all_ended && all_ended_)
        all_ended_();
}

}  // namespace tqz::sim
