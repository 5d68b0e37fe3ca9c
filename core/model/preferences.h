// The preferences file "tqz470nrv.ini": the link settings kept between runs, in one section of
// an INI-style text file. It is read once at start-up and written one key at a time by the
// link dialogs. Keys and section names match without regard to case, as the Windows profile
// functions do, so a file written on Windows reads the same here and the other way round.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tqz {

struct ConfigImage;
struct LinkState;

inline constexpr std::string_view kPreferencesFileName = "tqz470nrv.ini";
inline constexpr std::string_view kPreferencesSection = "TQZ-470NRV_Section";

// Keys of the preferences file, spelled as files written by the Windows version spell them.
inline constexpr std::string_view kKeyComPort = "com_port";
inline constexpr std::string_view kKeyRsControl = "rs_control";
inline constexpr std::string_view kKeyInterface = "Interface";
inline constexpr std::string_view kKeyPortNumber = "p_port_number";
inline constexpr std::string_view kKeyClientServer = "ClientServer";
inline constexpr std::string_view kKeySelectNumber = "select_number";
inline constexpr std::string_view kKeyListCount = "list_count";
// Keys this program added; other programs reading the file pass them over.
inline constexpr std::string_view kKeyListenAddress = "listen_address";
inline constexpr std::string_view kKeyAllowDevices = "allow_devices";
// "設定の完了を毎回表示する": 0 shows an acknowledgement in the status bar instead of a box.
inline constexpr std::string_view kKeyShowCompletion = "show_completion";
// "送信前にバックアップ" of the send-all dialog: 0 sends without reading the device first
// (missing: 1). "backup_folder": where those backups go (missing or empty: the user's data
// folder, default_backup_folder).
inline constexpr std::string_view kKeyBackupBeforeSend = "backup_before_send";
inline constexpr std::string_view kKeyBackupFolder = "backup_folder";
// "全機器に送信": how many devices are sent to at once (1..16; 1 one after the other).
inline constexpr std::string_view kKeyPushJobs = "push_jobs";
inline constexpr int kDefaultPushJobs = 8;
inline constexpr int kMaxPushJobs = 16;

// The key of byte `byte_index` (0 = most significant, ..3) of host list entry `entry`
// (0..255): "ip00_0" with its third and fourth characters '0' + entry / 10 and
// '0' + entry % 10 and its sixth '0' + byte_index. From entry 100 on the third character goes
// past '9' (entry 100 is "ip:0_", entries 130..139 even hold an '=': "ip=0_"), which is what
// existing files hold; keys are therefore matched as a whole, not cut at the first '='.
std::string host_key(int entry, int byte_index);

// The decimal conversion used for every integer value: leading white space, an optional sign
// and the digits that follow; 0 when there are none; saturates at the int32 limits.
int preference_to_int(std::string_view text);

// Fills interface_kind, rs_control, com_port, client_server, select_number, list_count,
// host_list, listen_address and allow_devices of `link` and port_number of `image` from
// `file` (the texts as they stand: the server role checks them when it starts listening). Cannot fail: a missing or
// unreadable file, section or key gives that key's default.
void read_preferences(LinkState& link, ConfigImage& image, const std::filesystem::path& file);

// The value of `key` in the preferences section of `file`, as the profile functions return it
// (white space around it removed); nullopt when the file, section or key is missing.
std::optional<std::string> read_preference(const std::filesystem::path& file, std::string_view key);

struct PreferenceWriteResult {
    bool ok = false;
    std::string error;  // empty on success
};

// Sets `key` of the preferences section of `file` to `value`, leaving every other byte of the
// file as it was. A missing key is added at the end of the section, a missing section at the
// end of the file, a missing file is created; new lines are "key=value" CR LF. The file is
// replaced atomically: on failure it is unchanged. A key or value that could not be read back
// as written (a line break or zero byte, white space around it, a key starting with '[', ';'
// or '=') is refused.
PreferenceWriteResult write_preference(const std::filesystem::path& file, std::string_view key,
                                       std::string_view value);
PreferenceWriteResult write_preference(const std::filesystem::path& file, std::string_view key, int value);

// Several keys in one replacement of the file: either all of them are written or, when one is
// refused or the write fails, none.
using PreferenceEntries = std::vector<std::pair<std::string, std::string>>;
PreferenceWriteResult write_preferences(const std::filesystem::path& file, const PreferenceEntries& entries);

// Whether `value` can be written and read back unchanged (no line break or zero byte, no
// white space around it).
bool is_storable_preference(std::string_view value);

}  // namespace tqz
