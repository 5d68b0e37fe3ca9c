/*
 * Turns a COM port index into its preferences key and then into a device path, falling back to the
 * system's ttyS name when the key is missing or empty.
 */
#include "gui/link/serial_device.h"

#include <algorithm>

#include "core/model/preferences.h"

namespace {

int clamp_port(int com_port)
{
    // Index 7 becomes 5, so it yields com6_device and /dev/ttyS5.
    return std::clamp(com_port, 0, 5);
}

}  // namespace

std::string serial_device_key(int com_port)
{
    return "com" + std::to_string(clamp_port(com_port) + 1) + "_device";
}

std::string serial_device_path(const std::filesystem::path& preferences_file, int com_port)
{
    const int port = clamp_port(com_port);
    if (const auto device = tqz::read_preference(preferences_file, serial_device_key(port));
        device && !device->empty())
        return *device;
    return "/dev/ttyS" + std::to_string(port);
}
