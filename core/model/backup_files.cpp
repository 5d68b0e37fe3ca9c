/*
 * Builds the names of device backups and parses them again, so that the latest one can be found
 * from a folder listing alone. Writing takes the first free name from new_backup_path and hands it
 * to write_settings_file; finding parses the name of each regular file in the folder and keeps the
 * latest for the device. backup_file_name and parse_backup_file_name describe the same layout and
 * have to change together, or backups already on disk are no longer found. No state is held
 * between calls.
 */
#include "core/model/backup_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <tuple>

#include "core/link/device_scan.h"

namespace tqz {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".dat";

bool all_digits(std::string_view text)
{
    // An empty text is refused, which lets the parser look at tail[0] once this check has passed.
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Checks neither for digits nor for overflow: callers pass text that all_digits accepted and at
// most 6 digits, so the largest value is 999999.
int number_of(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// "YYYYmmdd-HHMMSS" with a month, day, hour, minute and second that a clock can show.
bool is_time_stamp(std::string_view text)
{
    // The length is tested first, so that text[8] and both substr calls stay inside the text.
    if (text.size() != 15 || text[8] != '-' || !all_digits(text.substr(0, 8)) || !all_digits(text.substr(9)))
        return false;
    const int month = number_of(text.substr(4, 2));
    const int day = number_of(text.substr(6, 2));
    const int hour = number_of(text.substr(9, 2));
    const int minute = number_of(text.substr(11, 2));
    const int second = number_of(text.substr(13, 2));
    // The day is not checked against the month, so "20260231-120000" passes; second 60 admits a
    // leap second.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60;
}

}  // namespace

std::string file_name_part(std::string_view text)
{
    // Works byte by byte, so a two-byte UTF-8 character becomes two underscores. Different texts
    // can give the same name: "a:b" and "a/b" both become "a_b".
    std::string name;
    for (const char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-';
        name += plain ? c : '_';
    }
    return name;
}

std::string peer_file_name(std::string_view peer, bool with_port)
{
    // The last colon separates the port, because an IPv6 address has colons of its own:
    // "[::1]:40000" with its port gives "___1_-40000".
    const std::size_t colon = peer.rfind(':');
    const std::string_view address = colon == std::string_view::npos ? peer : peer.substr(0, colon);
    const std::string_view port = colon == std::string_view::npos ? std::string_view()
                                                                  : peer.substr(colon + 1);
    return file_name_part(address) + (with_port && !port.empty() ? "-" + file_name_part(port) : "");
}

std::string backup_device_name(std::string_view mac, std::string_view address)
{
    return is_mac_address_text(mac) ? std::string(mac) : file_name_part(address);
}

std::string backup_time_stamp(const std::tm& local)
{
    // Fixed-width fields from year down to second make text order equal to time order, which
    // newest_backup_name relies on.
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string backup_file_name(std::string_view device, const std::tm& local, int number)
{
    std::string name = std::string(device) + "-" + backup_time_stamp(local);
    if (number > 1)
        name += "-" + std::to_string(number);
    return name + std::string(kExtension);
}

std::optional<BackupName> parse_backup_file_name(std::string_view name)
{
    if (!name.ends_with(kExtension))
        return std::nullopt;
    std::string_view rest = name.substr(0, name.size() - kExtension.size());
    BackupName parsed;
    // DEVICE-YYYYmmdd-HHMMSS, perhaps followed by -N (N from 2 on, no leading zero).
    if (const std::size_t dash = rest.rfind('-'); dash != std::string_view::npos) {
        const std::string_view tail = rest.substr(dash + 1);
        // The order of the tests matters: all_digits rules out an empty tail before tail[0], the
        // size limit protects number_of, and dash >= 16 keeps dash - 15 from wrapping. A plain
        // time such as "103000" also looks like a number, but the 15 characters before its dash
        // then end in the date and have a digit where a stamp has its "-", so it is not cut off.
        if (all_digits(tail) && tail.size() <= 6 && tail[0] != '0' && number_of(tail) >= 2 && dash >= 16 &&
            is_time_stamp(rest.substr(dash - 15, 15))) {
            parsed.number = number_of(tail);
            rest = rest.substr(0, dash);
        }
    }
    // 17 is one device character, a dash and the 15 of the stamp, so a name without a device is
    // refused. The fields are counted from the end because the device may contain dashes itself.
    if (rest.size() < 17 || rest[rest.size() - 16] != '-' || !is_time_stamp(rest.substr(rest.size() - 15)))
        return std::nullopt;
    parsed.stamp = std::string(rest.substr(rest.size() - 15));
    parsed.device = std::string(rest.substr(0, rest.size() - 16));
    return parsed;
}

std::optional<std::string> newest_backup_name(const std::vector<std::string>& names, std::string_view device)
{
    std::optional<std::string> newest;
    std::optional<BackupName> newest_parsed;
    for (const std::string& name : names) {
        const std::optional<BackupName> parsed = parse_backup_file_name(name);
        if (!parsed || parsed->device != device)
            continue;
        // The number is compared as an integer, so "-10" beats "-9" within one second; as text it
        // would lose.
        if (!newest_parsed ||
            std::tie(parsed->stamp, parsed->number) > std::tie(newest_parsed->stamp, newest_parsed->number)) {
            newest = name;
            newest_parsed = parsed;
        }
    }
    return newest;
}

fs::path new_backup_path(const fs::path& folder, std::string_view device, const std::tm& local)
{
    std::error_code ec;
    for (int number = 1;; ++number) {
        fs::path file = folder / backup_file_name(device, local, number);
        // symlink_status looks at the link itself, so even a dangling symbolic link counts as a
        // taken name.
        if (!fs::exists(fs::symlink_status(file, ec)))
            return file;
    }
}

std::optional<fs::path> newest_backup_in(const fs::path& folder, std::string_view device, std::string* error)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // `error` stays untouched here, so a caller that passes in an empty string can tell "no backup
    // yet" from a folder that cannot be listed.
    if (ec == std::errc::no_such_file_or_directory)
        return std::nullopt;  // no backup made yet
    if (ec) {
        if (error != nullptr)
            *error = "cannot list " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    for (const fs::directory_entry& entry : it) {
        // An entry whose type cannot be read, for example one deleted meanwhile, is skipped
        // without ending the search.
        std::error_code entry_ec;
        if (entry.is_regular_file(entry_ec))
            names.push_back(entry.path().filename().string());
    }
    const std::optional<std::string> newest = newest_backup_name(names, device);
    if (!newest)
        return std::nullopt;
    return folder / *newest;
}

fs::path default_backup_folder(const char* xdg_data_home, const char* home)
{
    fs::path data;
    if (xdg_data_home != nullptr && fs::path(xdg_data_home).is_absolute())
        data = xdg_data_home;
    else if (home != nullptr && fs::path(home).is_absolute())
        data = fs::path(home) / ".local" / "share";
    else
        return {};
    return data / "tqz470nrv" / "backups";
}

std::optional<std::string> backup_folder_problem(const fs::path& folder)
{
    if (folder.empty())
        return std::string("no folder for the backups");
    std::error_code ec;
    const fs::path parent = folder.parent_path();
    // A failure to make the parents is not reported here: the mkdir below then fails too and
    // supplies the reason. Mode 0700 goes to the last folder only, and a folder that already
    // exists keeps its mode.
    if (!parent.empty())
        fs::create_directories(parent, ec);
    // EEXIST passes because another process may have made the folder since the check; the next
    // test tells that from a file of the same name.
    if (!fs::is_directory(folder, ec) && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot make the folder " + folder.string() + ": " + std::strerror(errno);
    if (!fs::is_directory(folder, ec))
        return "cannot make the folder " + folder.string() + ": a file is in the way";
    if (::access(folder.c_str(), W_OK) != 0)
        return "cannot write into " + folder.string() + ": " + std::strerror(errno);
    return std::nullopt;
}

std::tm backup_local_time()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's structure, not the static one that localtime shares between
    // threads.
    localtime_r(&now, &local);
    return local;
}

BackupWriteResult write_backup_file(ConfigImage& image, const fs::path& folder, std::string_view device,
                                    const std::tm& local)
{
    BackupWriteResult result;
    result.file = new_backup_path(folder, device, local);
    result.written = write_settings_file(image, result.file);
    return result;
}

}  // namespace tqz
