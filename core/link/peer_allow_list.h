// Who may take a device slot of a server role, and where it listens: the program's
// preferences "listen_address" and "allow_devices", and the tool's --listen ADDR:PORT and
// --allow. A listen address is one IPv4 address, or empty (or 0.0.0.0) for every interface.
// An allow-list is IPv4 addresses and networks (ADDRESS/BITS) separated by commas; empty
// allows every peer. A peer outside the list is closed at once, before it is sent anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/link_state.h"

namespace tqz {

struct Ipv4Network {
    Ipv4 address{};  // with the host bits cleared
    int prefix_bits = 32;
};

using PeerAllowList = std::vector<Ipv4Network>;

// nullopt, with `error` naming the entry that is wrong, when an entry is neither an address
// nor ADDRESS/BITS with BITS 0..32. White space around an entry is ignored; an empty text
// is the empty list.
std::optional<PeerAllowList> parse_peer_allow_list(std::string_view text, std::string* error);

// Whether `peer` may take a slot: the list is empty or a network of it holds the address.
bool peer_allowed(const PeerAllowList& allowed, const Ipv4& peer);

// "a.b.c.d" (or "a.b.c.d/BITS") of every entry, separated by ", ".
std::string peer_allow_list_text(const PeerAllowList& allowed);

// The address to listen on: 0.0.0.0 (every interface) for an empty text; nullopt, with
// `error` saying why, for a text that is no IPv4 address.
std::optional<Ipv4> parse_listen_address(std::string_view text, std::string* error);

}  // namespace tqz
