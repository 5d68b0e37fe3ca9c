// The TCP/IP links of the simulator: a device that listens for the program (the program's
// client role), and a set of devices that connect to the program (its server role).
#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <vector>

#include "device_model.h"
#include "device_stream.h"
#include "frame_log.h"
#include "sim_options.h"

class QTcpSocket;

namespace tqz::sim {

// One device on a listening socket. Every connection talks to the same device; each has
// its own line assembly and reply queue. At most kMaxListenConnections are served at once;
// a connection that sends nothing for `idle_timeout_ms` (0: never) is closed.
class TcpListenDevice : public QObject {
public:
    TcpListenDevice(DeviceModel& model, FrameLog& log, ReplyTiming timing, int idle_timeout_ms = 0);
    ~TcpListenDevice() override;

    // False, with the reason, when the address cannot be listened on.
    bool listen(const QString& address, quint16 port, QString* error);
    QString address() const { return server_.serverAddress().toString(); }
    quint16 port() const { return server_.serverPort(); }

private:
    void accept_pending();

    DeviceModel& model_;
    FrameLog& log_;
    ReplyTiming timing_;
    int idle_timeout_ms_;
    QTcpServer server_;
    int open_connections_ = 0;
};

// `count` devices that connect one after the other to HOST:PORT; each has its own settings.
class TcpConnectDevices : public QObject {
public:
    // `prototype` gives every device its settings, address and faults; device k gets the
    // MAC address `mac_of(k)`.
    TcpConnectDevices(const DeviceModel& prototype, int count, const std::function<std::string(int)>& mac_of,
                      FrameLog& log, ReplyTiming timing, QString host, quint16 port, int reconnect_ms);
    ~TcpConnectDevices() override;

    // Starts with device 1; device k + 1 follows when device k has connected or failed.
    void start();
    // Called once when every connection has ended and none will be made again.
    void on_all_ended(std::function<void()> callback) { all_ended_ = std::move(callback); }
    // Whether any device has been connected at all.
    bool any_connected() const { return any_connected_; }

private:
    struct Device {
        int number = 0;
        DeviceModel model;
        QTcpSocket* socket = nullptr;
        bool connected = false;
        bool next_started = false;
        bool ended = false;
    };

    void connect_device(Device& device);
    void start_next(Device& device);
    void connection_ended(Device& device, QTcpSocket* socket);

    std::vector<std::unique_ptr<Device>> devices_;
    FrameLog& log_;
    ReplyTiming timing_;
    QString host_;
    quint16 port_;
    int reconnect_ms_;
    std::function<void()> all_ended_;
    bool any_connected_ = false;
};

}  // namespace tqz::sim
