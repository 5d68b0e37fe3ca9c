// Which device file stands for COM1..COM6. By default COM1 to COM6 are /dev/ttyS0 to
// /dev/ttyS5; the keys "com1_device" .. "com6_device" of the preferences section name any
// other device (a USB adapter such as /dev/ttyUSB0, or a pseudo-terminal of a test).
#pragma once

#include <filesystem>
#include <string>

// "com1_device" for com_port 0.
std::string serial_device_key(int com_port);

// The device for `com_port` (0..5; other values are taken as the nearest of them).
std::string serial_device_path(const std::filesystem::path& preferences_file, int com_port);
