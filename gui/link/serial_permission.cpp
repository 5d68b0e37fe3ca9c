/*
 * Collects a device file's owner, group and mode and words them as the reason an open was refused.
 * device_access fills the struct from stat, the user and group databases and the groups of this
 * process; permission_hint then works from that struct alone and uses mode_text for the general
 * case.
 */
#include "gui/link/serial_permission.h"

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string user_name(uid_t uid)
{
    if (const passwd* entry = getpwuid(uid))
        return entry->pw_name;
    return std::to_string(uid);
}

bool process_holds_group(gid_t gid)
{
    // The effective group is tested on its own because getgroups need not include it.
    if (getegid() == gid)
        return true;
    // A call with size 0 only returns the number of groups, which sizes the buffer for the second
    // call.
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

}  // namespace

DeviceAccess device_access(const std::string& device)
{
    DeviceAccess access;
    struct stat info {};
    // The owner stays empty here, which permission_hint takes as the sign that nothing is known.
    if (stat(device.c_str(), &info) != 0)
        return access;
    access.owner = user_name(info.st_uid);
    access.mode = info.st_mode;
    access.in_group = process_holds_group(info.st_gid);
    if (const group* entry = getgrgid(info.st_gid)) {
        access.group = entry->gr_name;
        // The database may already list a user whose running process still lacks the group, so
        // this is recorded apart from in_group.
        const std::string me = user_name(geteuid());
        for (char** member = entry->gr_mem; member && *member; ++member)
            access.listed_in_group = access.listed_in_group || me == *member;
    } else {
        access.group = std::to_string(info.st_gid);
    }
    return access;
}

std::string mode_text(mode_t mode)
{
    std::string text = S_ISCHR(mode)   ? "c"
                       : S_ISDIR(mode) ? "d"
                       : S_ISLNK(mode) ? "l"
                       : S_ISREG(mode) ? "-"
                                       : "?";
    const char* letters = "rwxrwxrwx";
    // 0400 is the owner's read bit and each step moves one bit down, so 0660 gives rw-rw----.
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

std::string permission_hint(const DeviceAccess& access)
{
    if (access.owner.empty())
        return "the device cannot be examined";
    const bool group_may_use = (access.mode & S_IRGRP) && (access.mode & S_IWGRP);
    if (group_may_use && !access.in_group) {
        if (access.listed_in_group)
            return "the user has joined the " + access.group +
                   " group, but this session does not hold it yet: log in again";
        return "the user is not in the " + access.group + " group";
    }
    return "the device belongs to " + access.owner + ":" + access.group + " with mode " +
           mode_text(access.mode);
}
