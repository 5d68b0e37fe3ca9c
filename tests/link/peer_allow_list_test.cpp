/*
 * Checks the text forms of a peer allow list and of a listen address: what they parse to, which
 * peers a list admits, and how a wrong entry is reported.
 */
#include "core/link/peer_allow_list.h"

#include <gtest/gtest.h>

#include <string>

namespace tqz {
namespace {

TEST(PeerAllowList, AddressesAndNetworksAllowExactlyTheirPeers)
{
    std::string error;
    const auto allowed = parse_peer_allow_list(" 192.168.1.0/24, 10.0.0.5 ,172.16.7.9/12", &error);
    ASSERT_TRUE(allowed) << error;
    EXPECT_EQ(peer_allow_list_text(*allowed), "192.168.1.0/24, 10.0.0.5, 172.16.0.0/12");
    // A network here includes its first and last address, as .0 and .255 of the /24 show.
    const struct {
        Ipv4 peer;
        bool allowed;
    } cases[] = {
        {{192, 168, 1, 0}, true}, {{192, 168, 1, 255}, true}, {{192, 168, 2, 1}, false},
        {{10, 0, 0, 5}, true},    {{10, 0, 0, 6}, false},     {{172, 31, 255, 1}, true},
        {{172, 32, 0, 1}, false}, {{127, 0, 0, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(peer_allowed(*allowed, c.peer), c.allowed) << peer_allow_list_text({{c.peer, 32}});

    // Empty: every peer; /0: every peer as well.
    EXPECT_TRUE(peer_allowed(*parse_peer_allow_list("  ", &error), {203, 0, 113, 9}));
    EXPECT_TRUE(peer_allowed(*parse_peer_allow_list("0.0.0.0/0", &error), {203, 0, 113, 9}));
}

TEST(PeerAllowList, AWrongEntryIsNamed)
{
    // An empty entry beside a comma is an error, although an entirely empty list is valid.
    for (const char* text : {"10.0.0.256", "10.0.0.1/33", "10.0.0.1/", "10.0.0.1/x", "10.0.0.1,",
                             "host.example", "10.0.0.1/24/8", ",10.0.0.1", "::1"}) {
        std::string error;
        EXPECT_FALSE(parse_peer_allow_list(text, &error)) << text;
        EXPECT_NE(error.find("is no IPv4 address or network"), std::string::npos) << text << ": " << error;
    }
    std::string error;
    // One wrong entry refuses the whole list, and the message quotes that entry alone.
    EXPECT_FALSE(parse_peer_allow_list("10.0.0.1, 10.0.0.300/8", &error));
    EXPECT_EQ(error, "'10.0.0.300/8' is no IPv4 address or network (ADDRESS or ADDRESS/BITS, BITS 0..32)");
}

TEST(PeerAllowList, ListenAddressIsOneAddressOrEveryInterface)
{
    std::string error;
    EXPECT_EQ(parse_listen_address("", &error), (Ipv4{0, 0, 0, 0}));
    EXPECT_EQ(parse_listen_address(" 192.168.5.1 ", &error), (Ipv4{192, 168, 5, 1}));
    EXPECT_FALSE(parse_listen_address("192.168.5", &error));
    EXPECT_EQ(error, "'192.168.5' is no IPv4 address (a.b.c.d; empty: every interface)");
}

}  // namespace
}  // namespace tqz
