/*
 * Turns a typed network into the addresses to try, and runs the two-question conversation that
 * tells whether one peer is a device. Addresses are 32-bit numbers with the first field in the top
 * byte, so masks and host numbers combine by bit operations. DeviceProbe moves only forward, from
 * MAC address to firmware version to device, and a reply that fails ends it as not_a_device. The
 * caller alternates command() and take().
 */
#include "core/link/device_scan.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/link/commands.h"
#include "core/link/link_state.h"
#include "core/link/reply_decoders.h"
#include "core/model/config_image.h"

namespace tqz {

namespace {

// The answers of the two reads begin with the name of the setting they carry (the reply
// table's entries); the rest of the layout is the decoders'.
constexpr std::string_view kMacReply = "EMA";
constexpr std::string_view kVersionReply = "VN";

std::optional<std::uint32_t> parse_ipv4(std::string_view text)
{
    std::uint32_t address = 0;
    for (int field = 0; field < 4; ++field) {
        // The fourth field takes all that is left, so the extra dot of "1.2.3.4.5" lands among its
        // digits and is refused.
        const std::size_t dot = field < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const std::string_view digits = text.substr(0, dot);
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        unsigned value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        text.remove_prefix(field < 3 ? dot + 1 : dot);
    }
    return address;
}

std::uint32_t prefix_mask(int prefix)
{
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 is answered apart. A /24 shifts by 8
    // and gives 0xFFFFFF00.
    return prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::vector<std::uint32_t> ScanNetwork::hosts() const
{
    // Counted in 64 bits, because a /0 has 2^32 addresses, one more than 32 bits can hold.
    const std::uint64_t size = std::uint64_t{1} << (32 - prefix);
    std::uint64_t first = 0;
    std::uint64_t last = size - 1;
    // A /24 runs from 1 to 254. A /31 keeps both its addresses and a /32 its single one, since
    // taking two away would leave them none.
    if (prefix <= 30) {  // the network and the broadcast address are nobody's
        first = 1;
        last = size - 2;
    }
    std::vector<std::uint32_t> addresses;
    addresses.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::uint64_t host = first; host <= last; ++host)
        addresses.push_back(network | static_cast<std::uint32_t>(host));
    return addresses;
}

std::optional<ScanNetwork> parse_scan_network(std::string_view text, std::string* error)
{
    const auto fail = [&](std::string why) -> std::optional<ScanNetwork> {
        if (error != nullptr)
            *error = std::move(why);
        return std::nullopt;
    };
    const std::size_t slash = text.find('/');
    // Without a slash the length is npos, so substr takes the whole text and the prefix stays 32.
    const std::optional<std::uint32_t> address = parse_ipv4(text.substr(0, slash));
    if (!address)
        return fail("\"" + std::string(text) + "\" is not an IPv4 network such as 192.168.1.0/24");
    int prefix = 32;
    if (slash != std::string_view::npos) {
        const std::string_view bits = text.substr(slash + 1);
        const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
        // Parsing stops at the first character that is no digit, so the end is compared too: "2x"
        // would otherwise be read as 2.
        if (bits.empty() || bits.size() > 2 || ec != std::errc() || end != bits.data() + bits.size() ||
            prefix > 32)
            return fail("\"" + std::string(text) + "\" has no prefix length 0..32 after the /");
    }
    if (prefix < kScanSmallestPrefix)
        return fail("a /" + std::to_string(prefix) + " is too large to scan: give a /" +
                    std::to_string(kScanSmallestPrefix) + " or smaller network");
    ScanNetwork network;
    network.prefix = prefix;
    // hosts() ORs each host number into this value, so its host bits must be zero.
    network.network = *address & prefix_mask(prefix);
    return network;
}

std::string ipv4_text(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string network_text(std::uint32_t address, int prefix)
{
    // Keeps the shift in prefix_mask within range whatever prefix the caller passes.
    prefix = std::clamp(prefix, 0, 32);
    return ipv4_text(address & prefix_mask(prefix)) + "/" + std::to_string(prefix);
}

bool is_mac_address_text(std::string_view text)
{
    if (text.size() != 17)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2 ? text[i] != '-' : !is_hex_digit(text[i]))
            return false;
    }
    return true;
}

std::string DeviceProbe::command() const
{
    switch (state_) {
    case State::asking_mac:
        return mac_address_read_command();
    case State::asking_version:
        return firmware_version_read_command();
    case State::device:
    case State::not_a_device:
        break;
    }
    return {};
}

DeviceProbe::State DeviceProbe::take(std::string_view bytes)
{
    // One chunk may carry both replies, or only part of one: the loop takes a line at a time, and
    // pending_ holds the unfinished one between calls.
    while (asking() && !bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0,
                                                    end == std::string_view::npos ? bytes.size() : end + 1);
        bytes.remove_prefix(piece.size());
        // Checked before the append, so pending_ never exceeds kMaxReplyLine, LF included: 590
        // held and 10 more make 600, over the limit of 599.
        if (pending_.size() + piece.size() > kMaxReplyLine) {
            state_ = State::not_a_device;
            break;
        }
        pending_ += piece;
        if (end == std::string_view::npos)
            break;
        std::string line = std::move(pending_);
        pending_.clear();
        if (!take_line(line))
            state_ = State::not_a_device;
    }
    // Anything after the last answer is not looked at: the conversation is over.
    return state_;
}

bool DeviceProbe::take_line(std::string_view line)
{
    // The decoders take the reply as the link hands it over and write one field of an
    // image: a scratch image here, whose field is then checked and kept.
    auto scratch = std::make_unique<ConfigImage>();
    if (state_ == State::asking_mac) {
        // The decoder must run before the format test, which reads the field it filled. mac_ is
        // set only after all three tests pass.
        if (!line.starts_with(kMacReply) || !decode_eth_mac_address(*scratch, line) ||
            !is_mac_address_text(scratch->eth_mac_address))
            return false;
        mac_ = scratch->eth_mac_address;
        state_ = State::asking_version;
        return true;
    }
    // take() calls this only while asking, so the state here is asking_version.
    if (!line.starts_with(kVersionReply) || !decode_firmware_version(*scratch, line))
        return false;
    version_ = scratch->firmware_version;
    state_ = State::device;
    return true;
}

std::string found_device_line(const FoundDevice& device)
{
    return ipv4_text(device.address) + ":" + std::to_string(device.port) + "  " + device.version + "  " +
           device.mac;
}

}  // namespace tqz
