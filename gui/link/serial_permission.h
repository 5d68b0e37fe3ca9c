// Why a serial device cannot be opened for reading and writing, for the second line of the
// "Miss! File Open" box. The usual cause on Linux is a device of a group such as "dialout"
// that the user has not joined; a device whose group may not read and write it (or that
// belongs to the user's own groups already) is described by its owner, group and mode
// instead, so that the hint never sends the operator after the wrong cause.
#pragma once

#include <string>
#include <sys/types.h>

struct DeviceAccess {
    std::string owner;             // user name, or the number when it has none
    std::string group;             // group name, or the number
    mode_t mode = 0;               // st_mode
    bool in_group = false;         // the process holds the device's group
    bool listed_in_group = false;  // the user is a member in the group database
};

// The device's owner, group and mode and the user's relation to its group; the owner is
// empty when the device cannot be examined.
DeviceAccess device_access(const std::string& device);

// "crw-rw----"
std::string mode_text(mode_t mode);

// The reason text after "DEVICE: Permission denied: ".
std::string permission_hint(const DeviceAccess& access);
