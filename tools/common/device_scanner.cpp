/*
 * Tries a list of IPv4 addresses in parallel and collects the peers that prove to be devices.
 * start_next() fills the free places with attempts, whose socket and timer signals drive the probe
 * and end in finish(). That frees the place and queues start_next() again, until the list is used
 * up and no attempt is open. Everything runs on one event loop, so the shared lists need no lock,
 * but callbacks may call stop() or start() in the middle of a signal.
 */
#include "device_scanner.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace tqz {

// One address being tried: its socket, its deadline and the conversation so far.
struct DeviceScanner::Attempt {
    // In host byte order, as QHostAddress takes it: 0xC0A80001 is 192.168.0.1.
    std::uint32_t address = 0;
    QTcpSocket* socket = nullptr;  // deleted later: it may be in one of its own signals
    QTimer* deadline = nullptr;
    DeviceProbe probe;
};

DeviceScanner::DeviceScanner(QObject* parent) : QObject(parent) {}

DeviceScanner::~DeviceScanner()
{
    stop();
}

void DeviceScanner::start(std::vector<std::uint32_t> addresses, quint16 port, int deadline_ms, int parallel)
{
    stop();
    addresses_ = std::move(addresses);
    port_ = port;
    deadline_ms_ = std::max(1, deadline_ms);
    // With 0 places nothing would ever open, and a list with addresses would never finish.
    parallel_ = std::max(1, parallel);
    next_ = 0;
    finished_count_ = 0;
    found_.clear();
    running_ = true;
    // The first connections go from the event loop, so that a caller sees every report
    // after start() has returned, also for an empty list.
    QTimer::singleShot(0, this, &DeviceScanner::start_next);
}

void DeviceScanner::stop()
{
    for (const std::unique_ptr<Attempt>& attempt : open_) {
        // Disconnected first, because abort() can emit disconnected, and finish() would then erase
        // from open_ during this loop.
        QObject::disconnect(attempt->socket, nullptr, this, nullptr);
        attempt->socket->abort();
        attempt->socket->deleteLater();
        attempt->deadline->deleteLater();
    }
    open_.clear();
    running_ = false;
    next_ = addresses_.size();
}

std::vector<FoundDevice> DeviceScanner::devices() const
{
    std::vector<FoundDevice> sorted = found_;
    std::sort(sorted.begin(), sorted.end(),
              [](const FoundDevice& a, const FoundDevice& b) { return a.address < b.address; });
    return sorted;
}

void DeviceScanner::start_next()
{
    if (!running_)
        return;
    while (static_cast<int>(open_.size()) < parallel_ && next_ < addresses_.size()) {
        auto attempt = std::make_unique<Attempt>();
        Attempt* a = attempt.get();
        a->address = addresses_[next_++];
        a->socket = new QTcpSocket(this);
        a->deadline = new QTimer(this);
        a->deadline->setSingleShot(true);
        // The vector owns the attempt before connecting starts, so finish() can find it; growth
        // moves only the owning pointer, and `a` stays valid.
        open_.push_back(std::move(attempt));

        connect(a->deadline, &QTimer::timeout, this, [this, a] { finish(a); });
        connect(a->socket, &QTcpSocket::connected, this,
                [a] { a->socket->write(QByteArray::fromStdString(a->probe.command())); });
        connect(a->socket, &QTcpSocket::readyRead, this, [this, a] {
            const QByteArray bytes = a->socket->readAll();
            const DeviceProbe::State before = a->probe.state();
            const DeviceProbe::State after = a->probe.take(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            if (a->probe.asking()) {
                // A new state means the next question is due; an unchanged one means the answer is
                // still incomplete, and asking again would repeat the command.
                if (after != before)
                    a->socket->write(QByteArray::fromStdString(a->probe.command()));
                return;
            }
            if (after == DeviceProbe::State::device) {
                FoundDevice device{a->address, port_, a->probe.version(), a->probe.mac()};
                found_.push_back(device);
                if (on_found_)
                    on_found_(device);
            }
            finish(a);
        });
        connect(a->socket, &QTcpSocket::errorOccurred, this, [this, a] { finish(a); });
        connect(a->socket, &QTcpSocket::disconnected, this, [this, a] { finish(a); });
        a->deadline->start(deadline_ms_);
        a->socket->connectToHost(QHostAddress(a->address), port_);
    }
    if (open_.empty() && next_ >= addresses_.size() && running_) {
        // Cleared before the callback, which may start a new scan. If the last two attempts end
        // together, two calls are queued, and the second returns at the top.
        running_ = false;
        if (on_finished_)
            on_finished_();
    }
}

void DeviceScanner::finish(Attempt* attempt)
{
    // Only compares the pointer: on_found_ may have called stop(), which frees the attempt.
    const auto it = std::find_if(open_.begin(), open_.end(),
                                 [attempt](const std::unique_ptr<Attempt>& a) { return a.get() == attempt; });
    if (it == open_.end())
        return;  // finished already (an error and the close that follows it)
    QObject::disconnect(attempt->socket, nullptr, this, nullptr);
    QObject::disconnect(attempt->deadline, nullptr, this, nullptr);
    attempt->socket->abort();
    attempt->socket->deleteLater();
    attempt->deadline->deleteLater();
    // Frees the attempt, so its socket and timer are dealt with above.
    open_.erase(it);
    ++finished_count_;
    // The next address from the event loop: this may run inside the socket's own signal.
    QTimer::singleShot(0, this, &DeviceScanner::start_next);
}

}  // namespace tqz
