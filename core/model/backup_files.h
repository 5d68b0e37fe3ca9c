// The backups a send-all makes of a device before it overwrites it: one settings file each,
// named after the device and the local time of the backup, "02-00-00-00-0B-01-20260105-093000.dat"
// (the address, "192.168.1.10-20260105-093000.dat", for a device that does not tell its MAC
// address; a second backup within the same second gets "-2", "-3", ... before ".dat"). The
// program and the tool write these names and find the newest backup of a device by them,
// never by the files' modification times.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/settings_file.h"

namespace tqz {

struct ConfigImage;

// Letters, digits, "." and "-" as they are; anything else (":" of IPv6, "/" of a path) "_".
std::string file_name_part(std::string_view text);

// A peer "ADDRESS:PORT" as a file name: the address (and the port) by file_name_part,
// "127.0.0.1-40000".
std::string peer_file_name(std::string_view peer, bool with_port);

// The device part of a backup's name: `mac` when it is a MAC address as the device reports
// it ("XX-XX-XX-XX-XX-XX"), else `address` made a file name (file_name_part).
std::string backup_device_name(std::string_view mac, std::string_view address);

// "20260105-093000" of a local time.
std::string backup_time_stamp(const std::tm& local);

// "DEVICE-YYYYmmdd-HHMMSS.dat"; `number` 2 and up gives "DEVICE-YYYYmmdd-HHMMSS-N.dat".
std::string backup_file_name(std::string_view device, const std::tm& local, int number = 1);

// What a backup's name says; nullopt for a name that is not one (another file in the folder).
struct BackupName {
    std::string device;  // the MAC address or the address
    std::string stamp;   // "20260105-093000"
    int number = 1;      // the second backup within that second: 2, ...
};
std::optional<BackupName> parse_backup_file_name(std::string_view name);

// The newest of `names` (file names without a folder) that are backups of `device`: the
// latest time in the name, of one second the highest number. nullopt when there is none.
std::optional<std::string> newest_backup_name(const std::vector<std::string>& names, std::string_view device);

// The path of a new backup of `device` made at `local` in `folder`: the first name that no
// file holds yet.
std::filesystem::path new_backup_path(const std::filesystem::path& folder, std::string_view device,
                                      const std::tm& local);

// The newest backup of `device` among the regular files of `folder`. nullopt when there is
// none (also when the folder does not exist yet); when the folder cannot be listed, nullopt
// with `error` set to why.
std::optional<std::filesystem::path> newest_backup_in(const std::filesystem::path& folder,
                                                      std::string_view device, std::string* error);

// The backups' folder when the preferences name none: "$XDG_DATA_HOME/tqz470nrv/backups", or
// "$HOME/.local/share/tqz470nrv/backups" when XDG_DATA_HOME is unset, empty or not an
// absolute path (pass the variables' values, null when unset). Empty when neither gives an
// absolute folder.
std::filesystem::path default_backup_folder(const char* xdg_data_home, const char* home);

// The backup's folder made when missing (mode 0700: the settings of the site are the
// operator's); why it cannot be written into, or nullopt.
std::optional<std::string> backup_folder_problem(const std::filesystem::path& folder);

// The local time now, as a backup's name tells it.
std::tm backup_local_time();

// A new backup of `image`: a settings file at new_backup_path (a second backup of `device`
// within the same second gets a number); `file` is set also when the write failed.
struct BackupWriteResult {
    std::filesystem::path file;
    SettingsWriteResult written;
};
BackupWriteResult write_backup_file(ConfigImage& image, const std::filesystem::path& folder,
                                    std::string_view device, const std::tm& local);

}  // namespace tqz
