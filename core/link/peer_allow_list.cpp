/*
 * Parses the addresses and networks that may connect, tests a peer against them and writes the
 * list back as text. Parsing clears the host bits of each network, and the peer test relies on
 * that because it masks only the peer's side. Addresses are compared as 32-bit numbers with the
 * first octet highest, so a prefix length selects the top bits. An empty list admits every peer,
 * which is why a parse error is reported as nullopt and not as an empty list.
 */
#include "core/link/peer_allow_list.h"

#include <cstdint>

#include "core/link/commands.h"

namespace tqz {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::uint32_t as_number(const Ipv4& address)
{
    return std::uint32_t{address[0]} << 24 | std::uint32_t{address[1]} << 16 |
           std::uint32_t{address[2]} << 8 | address[3];
}

std::uint32_t mask_of(int prefix_bits)
{
    // Zero bits is a case of its own because shifting a 32-bit value by 32 is undefined. 24 bits
    // give 0xFFFFFF00.
    return prefix_bits == 0 ? 0u : ~std::uint32_t{0} << (32 - prefix_bits);
}

std::optional<Ipv4Network> parse_network(std::string_view entry)
{
    std::string_view address_text = entry;
    // An entry without a slash is a single host, the same as "/32".
    int bits = 32;
    if (const std::size_t slash = entry.find('/'); slash != std::string_view::npos) {
        address_text = entry.substr(0, slash);
        const std::string_view digits = entry.substr(slash + 1);
        // Two digits are enough for 32 and keep the sum below at 99 or less, so it cannot
        // overflow; "/024" is refused.
        if (digits.empty() || digits.size() > 2)
            return std::nullopt;
        bits = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            bits = bits * 10 + (c - '0');
        }
        if (bits > 32)
            return std::nullopt;
    }
    const std::optional<Ipv4> address = parse_dotted_address(address_text);
    if (!address)
        return std::nullopt;
    const std::uint32_t network = as_number(*address) & mask_of(bits);
    return Ipv4Network{Ipv4{static_cast<std::uint8_t>(network >> 24),
                            static_cast<std::uint8_t>(network >> 16), static_cast<std::uint8_t>(network >> 8),
                            static_cast<std::uint8_t>(network)},
                       bits};
}

}  // namespace

std::optional<PeerAllowList> parse_peer_allow_list(std::string_view text, std::string* error)
{
    PeerAllowList allowed;
    if (trimmed(text).empty())
        return allowed;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma the position is npos, and substr then takes the whole remaining text as
        // the last entry.
        const std::string_view entry = trimmed(text.substr(0, comma));
        const std::optional<Ipv4Network> network = parse_network(entry);
        if (!network) {
            if (error != nullptr)
                *error = "'" + std::string(entry) +
                         "' is no IPv4 address or network (ADDRESS or ADDRESS/BITS, BITS 0..32)";
            // One bad entry rejects the whole text; the entries already parsed are discarded.
            return std::nullopt;
        }
        allowed.push_back(*network);
        if (comma == std::string_view::npos)
            return allowed;
        text.remove_prefix(comma + 1);
    }
}

bool peer_allowed(const PeerAllowList& allowed, const Ipv4& peer)
{
    if (allowed.empty())
        return true;
    for (const Ipv4Network& network : allowed) {
        if ((as_number(peer) & mask_of(network.prefix_bits)) == as_number(network.address))
            return true;
    }
    return false;
}

std::string peer_allow_list_text(const PeerAllowList& allowed)
{
    std::string text;
    for (const Ipv4Network& network : allowed) {
        if (!text.empty())
            text += ", ";
        text += dotted_address(network.address);
        // A single host is written without "/32", a form the parser reads back as the same entry.
        if (network.prefix_bits != 32)
            text += "/" + std::to_string(network.prefix_bits);
    }
    return text;
}

std::optional<Ipv4> parse_listen_address(std::string_view text, std::string* error)
{
    text = trimmed(text);
    if (text.empty())
        return Ipv4{};
    if (const std::optional<Ipv4> address = parse_dotted_address(text))
        return address;
    if (error != nullptr)
        *error = "'" + std::string(text) + "' is no IPv4 address (a.b.c.d; empty: every interface)";
    return std::nullopt;
}

}  // namespace tqz
