#include "link/serial_device.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "model/preferences.h"

namespace {

int clamp_port(int com_port)
{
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

bool is_pseudo_terminal(const std::string& device)
{
    char resolved[PATH_MAX];
    if (realpath(device.c_str(), resolved) != nullptr &&
        std::string_view(resolved).starts_with("/dev/pts/"))
        return true;
    struct stat info {};
    if (stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    // Unix98 pseudo-terminal slaves have the major numbers 136 to 143.
    const unsigned int device_major = major(info.st_rdev);
    return device_major >= 136 && device_major <= 143;
}
