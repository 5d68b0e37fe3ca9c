// Finding devices on a network: the addresses of an IPv4 network written ADDRESS/BITS, and
// the short conversation that tells a device from any other peer that accepts a connection
// (its MAC address, then its firmware version, each answered in the layout the read-back
// decoders take). The sockets are the caller's; this holds what is said and what it means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tqz {

inline constexpr int kScanParallel = 64;        // connections open at the same time
inline constexpr int kScanDeadlineMs = 400;     // for one address: connect and both answers
inline constexpr int kScanSmallestPrefix = 16;  // a /16 at most: 65534 addresses

struct ScanNetwork {
    std::uint32_t network = 0;  // host order, the host bits cleared
    int prefix = 32;
    // The addresses to try: every host of the network; the network and broadcast addresses
    // are left out where there are host addresses besides them (prefixes up to /30).
    std::vector<std::uint32_t> hosts() const;
};

// "192.168.1.0/24", or one address ("192.168.1.10", a /32). Host bits set in the address
// are cleared ("192.168.1.7/24" is the network 192.168.1.0/24). nullopt with `error` set
// for anything else, and for a prefix shorter than kScanSmallestPrefix.
std::optional<ScanNetwork> parse_scan_network(std::string_view text, std::string* error);

// "192.168.1.10" of a host-order address.
std::string ipv4_text(std::uint32_t address);
// The network of an interface address and its prefix: "192.168.1.0/24".
std::string network_text(std::uint32_t address, int prefix);

// "XX-XX-XX-XX-XX-XX" with hexadecimal digits: a MAC address as the device reports it, and
// so a safe file name.
bool is_mac_address_text(std::string_view text);

// What one address said. Start, send `command()`, feed what comes back to `take`, and send
// `command()` again while `state()` is asking.
class DeviceProbe {
public:
    enum class State { asking_mac, asking_version, device, not_a_device };

    State state() const { return state_; }
    bool asking() const { return state_ == State::asking_mac || state_ == State::asking_version; }
    // The command owed now, with its CR LF; empty once the conversation is over.
    std::string command() const;
    // Bytes as they came; a reply ends at LF. Returns the state after them. A reply that is
    // not the one asked for, that does not fit its layout, or that grows past the reply
    // line limit makes the peer `not_a_device`.
    State take(std::string_view bytes);

    // Valid in state `device`.
    const std::string& mac() const { return mac_; }
    const std::string& version() const { return version_; }

private:
    bool take_line(std::string_view line);

    State state_ = State::asking_mac;
    std::string pending_;
    std::string mac_;
    std::string version_;
};

// One device found: "ADDRESS:PORT  VERSION  MAC", the tool's line.
struct FoundDevice {
    std::uint32_t address = 0;  // host order
    int port = 0;
    std::string version;
    std::string mac;
};
std::string found_device_line(const FoundDevice& device);

}  // namespace tqz
