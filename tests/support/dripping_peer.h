// A device that answers a byte at a time: it listens on loopback, takes one connection and,
// once the first command has come, sends `bytes` one byte every `interval` (never a whole
// line at once), then keeps the connection open until it goes (or, with `close_after`, closes
// it at once). It runs on a thread of its own, so that it keeps dripping while the program
// under test blocks in a reply wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace tqz::test {

class DrippingPeer {
public:
    DrippingPeer(std::string bytes, std::chrono::milliseconds interval, bool close_after = false);
    ~DrippingPeer();
    DrippingPeer(const DrippingPeer&) = delete;
    DrippingPeer& operator=(const DrippingPeer&) = delete;

    // The port it listens on; 0 when it could not listen.
    std::uint16_t port() const { return port_; }
    // Bytes sent so far, and whether all of them went.
    std::size_t sent() const { return sent_.load(); }
    bool finished() const { return sent_.load() == bytes_.size(); }

private:
    void run();

    std::string bytes_;
    std::chrono::milliseconds interval_;
    bool close_after_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

}  // namespace tqz::test
