/*
 * Checks the two halves of a network scan: turning typed text into the addresses to try, and
 * judging from a peer's replies whether it is a device. A probe is driven by its caller, which
 * sends command() and passes received bytes to take() until the state leaves the two asking
 * states. The probe is given no connection, so the tests feed it plain strings.
 */
#include "core/link/device_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace tqz {
namespace {

TEST(ScanNetwork, TakesANetworkOrOneAddressAndListsItsHosts)
{
    struct Case {
        const char* text;
        const char* first;
        const char* last;
        std::size_t count;
    };
    // A /24 spans 256 addresses and leaves out the first and last, hence 254 hosts; a /16 gives
    // 65536 - 2 = 65534. A /31 has just two addresses and keeps both, and a bare address is a
    // network of one host.
    for (const Case& c :
         {Case{"192.168.1.0/24", "192.168.1.1", "192.168.1.254", 254},
          Case{"192.168.1.77/24", "192.168.1.1", "192.168.1.254", 254},
          Case{"10.0.0.4/30", "10.0.0.5", "10.0.0.6", 2}, Case{"10.0.0.4/31", "10.0.0.4", "10.0.0.5", 2},
          Case{"127.0.0.3", "127.0.0.3", "127.0.0.3", 1},
          Case{"172.16.0.0/16", "172.16.0.1", "172.16.255.254", 65534}}) {
        std::string error;
        const auto network = parse_scan_network(c.text, &error);
        ASSERT_TRUE(network) << c.text << ": " << error;
        const std::vector<std::uint32_t> hosts = network->hosts();
        ASSERT_EQ(hosts.size(), c.count) << c.text;
        EXPECT_EQ(ipv4_text(hosts.front()), c.first) << c.text;
        EXPECT_EQ(ipv4_text(hosts.back()), c.last) << c.text;
    }
}

TEST(ScanNetwork, RefusesWhatIsNoNetworkOrTooLarge)
{
    // A /8 is well formed but too large, while the /16 above is still accepted.
    for (const char* text :
         {"", "192.168.1", "192.168.1.256/24", "192.168.1.0/", "192.168.1.0/33", "192.168.1.0/24x",
          "192.168.1.0/-1", "a.b.c.d/24", "192.168.1.0/8", "::1/128", "192.168.01.0/024"}) {
        std::string error;
        EXPECT_FALSE(parse_scan_network(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ScanNetwork, NamesTheNetworkOfAnInterface)
{
    EXPECT_EQ(network_text(0xC0A8010A, 24), "192.168.1.0/24");
    EXPECT_EQ(network_text(0x0A000005, 32), "10.0.0.5/32");
}

TEST(DeviceProbe, AsksForTheMacThenTheVersionAndKeepsBoth)
{
    DeviceProbe probe;
    EXPECT_EQ(probe.command(), "REMA\r\n");
    // The answer in two pieces: only its line end completes it.
    EXPECT_EQ(probe.take("EMA02-00-00-00-0B"), DeviceProbe::State::asking_mac);
    EXPECT_EQ(probe.take("-01\r\n"), DeviceProbe::State::asking_version);
    EXPECT_EQ(probe.command(), "RVN\r\n");
    EXPECT_EQ(probe.take("VN1.32\r\n"), DeviceProbe::State::device);
    EXPECT_EQ(probe.command(), "");
    EXPECT_EQ(probe.mac(), "02-00-00-00-0B-01");
    EXPECT_EQ(probe.version(), "1.32");
    EXPECT_EQ(found_device_line({0x7F000002, 9004, probe.version(), probe.mac()}),
              "127.0.0.2:9004  1.32  02-00-00-00-0B-01");
}

TEST(DeviceProbe, APeerThatDoesNotAnswerAsADeviceIsNone)
{
    struct Case {
        const char* mac_reply;
        const char* version_reply;
    };
    for (const Case& c :
         {Case{"HTTP/1.1 400 Bad Request\r\n", ""}, Case{"SSH-2.0-OpenSSH_9.2\r\n", ""}, Case{"E3\r\n", ""},
          Case{"GN\r\n", ""}, Case{"EMA02-00-00\r\n", ""}, Case{"EMA../../etc/passwd\r\n", ""},
          Case{"EMA02-00-00-00-0G-01\r\n", ""}, Case{"EMA02-00-00-00-0B-01\r\n", "GO\r\n"},
          Case{"EMA02-00-00-00-0B-01\r\n", "VN1\r\n"},
          Case{"EMA02-00-00-00-0B-01\r\n", "VN\x01\x02\x03\x04\r\n"},
          Case{"EMA02-00-00-00-0B-01\r\n", "EMA02-00-00-00-0B-01\r\n"}}) {
        DeviceProbe probe;
        probe.take(c.mac_reply);
        // A bad first reply already settles the state, so the second is given only to a probe
        // still waiting for the version.
        if (probe.asking())
            probe.take(c.version_reply);
        EXPECT_EQ(probe.state(), DeviceProbe::State::not_a_device) << c.mac_reply << " / " << c.version_reply;
    }
}

TEST(DeviceProbe, ALineWithoutEndPastTheLimitIsNoDevice)
{
    DeviceProbe probe;
    const std::string flood(300, 'x');
    // 300 bytes without a line end are still tolerated; 600 in all are too many, so a peer that
    // never ends its line does not keep the probe waiting.
    EXPECT_EQ(probe.take(flood), DeviceProbe::State::asking_mac);
    EXPECT_EQ(probe.take(flood), DeviceProbe::State::not_a_device);
}

TEST(MacAddressText, IsSixHexPairsBetweenDashes)
{
    // Lower-case hex digits count too.
    EXPECT_TRUE(is_mac_address_text("02-00-00-00-0b-01"));
    EXPECT_FALSE(is_mac_address_text("02:00:00:00:0B:01"));
    EXPECT_FALSE(is_mac_address_text("02-00-00-00-0B-0"));
    EXPECT_FALSE(is_mac_address_text("02-00-00-00-0B-01-"));
}

}  // namespace
}  // namespace tqz
