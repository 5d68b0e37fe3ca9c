// The device probe of a network scan, on the bytes any peer that accepts a connection sends,
// in pieces.
//
// Input: pieces, each one length byte and that many bytes.
//
// The probe asks for the MAC address, then the version, and ends as a device or as none; it
// never goes back, asks nothing once it has ended, and a device it reports has a MAC address
// of six hexadecimal pairs (a safe file name) and a version of four printable characters.
#include <string>

#include "fuzz_support.h"
#include "core/link/device_scan.h"

TQZ_FUZZ_TARGET(device_probe)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    DeviceProbe probe;
    int stage = 0;  // 0 MAC, 1 version, 2 over
    while (!in.empty()) {
        const std::string_view piece = in.bytes(in.byte());
        const DeviceProbe::State state = probe.take(piece);
        const int now = state == DeviceProbe::State::asking_mac       ? 0
                        : state == DeviceProbe::State::asking_version ? 1
                                                                      : 2;
        TQZ_FUZZ_CHECK(now >= stage);
        stage = now;
        TQZ_FUZZ_CHECK(probe.asking() == !probe.command().empty());
    }
    if (probe.state() == DeviceProbe::State::device) {
        TQZ_FUZZ_CHECK(is_mac_address_text(probe.mac()));
        TQZ_FUZZ_CHECK(probe.version().size() == 4);
        for (const char c : probe.version())
            TQZ_FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
    }
}
