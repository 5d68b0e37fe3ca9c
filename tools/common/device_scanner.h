// Finding devices on a network, on Qt's event loop: connects to every address of a list, at
// most kScanParallel at a time, each with a deadline of its own for the connect and both
// answers, and asks each peer that accepts whether it is a device (the core's DeviceProbe).
// Used by the tool's scan and by the program's TCP/IP client dialog.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/link/device_scan.h"

class QTcpSocket;
class QTimer;

namespace tqz {

class DeviceScanner : public QObject {
public:
    explicit DeviceScanner(QObject* parent = nullptr);
    ~DeviceScanner() override;

    // Each device as it is found, and the end of the scan (also of an empty list).
    void on_found(std::function<void(const FoundDevice&)> callback) { on_found_ = std::move(callback); }
    void on_finished(std::function<void()> callback) { on_finished_ = std::move(callback); }

    // Starts a scan (a scan under way is dropped first). `deadline_ms` bounds each address.
    void start(std::vector<std::uint32_t> addresses, quint16 port, int deadline_ms = kScanDeadlineMs,
               int parallel = kScanParallel);
    // Drops every connection; nothing more is reported.
    void stop();
    bool running() const { return running_; }

    // The devices found so far, in address order.
    std::vector<FoundDevice> devices() const;
    // Addresses tried so far, of how many.
    std::size_t tried() const { return finished_count_; }
    std::size_t total() const { return addresses_.size(); }

private:
    struct Attempt;

    void start_next();
    void finish(Attempt* attempt);

    std::vector<std::uint32_t> addresses_;
    quint16 port_ = 0;
    int deadline_ms_ = kScanDeadlineMs;
    int parallel_ = kScanParallel;
    std::size_t next_ = 0;
    std::size_t finished_count_ = 0;
    bool running_ = false;
    std::vector<std::unique_ptr<Attempt>> open_;
    std::vector<FoundDevice> found_;
    std::function<void(const FoundDevice&)> on_found_;
    std::function<void()> on_finished_;
};

}  // namespace tqz
