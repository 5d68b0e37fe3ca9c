/*
 * Keeps the recent-files list as plain vectors that pass from one function to the next: the stored
 * keys are read into a list, a newly used file is merged in at the front, and the result is
 * written back over the whole set of keys. No state is held between calls, so a merged list is
 * lost unless write_recent_files is called with it.
 */
#include "core/model/recent_files.h"

#include <algorithm>
#include <system_error>

namespace tqz {

std::string recent_file_key(int index)
{
    return "recent_file" + std::to_string(index + 1);
}

std::vector<std::filesystem::path> read_recent_files(const std::filesystem::path& preferences_file)
{
    std::vector<std::filesystem::path> list;
    // Gaps close up: with only keys 1 and 3 filled, the second element comes from "recent_file3".
    for (int index = 0; index < kRecentFileCount; ++index) {
        const auto value = read_preference(preferences_file, recent_file_key(index));
        if (value && !value->empty())
            list.emplace_back(*value);
    }
    return list;
}

std::vector<std::filesystem::path> existing_recent_files(const std::vector<std::filesystem::path>& list)
{
    std::vector<std::filesystem::path> result;
    for (const auto& file : list) {
        std::error_code ec;
        // The error_code overload makes an unreachable path count as absent instead of throwing.
        if (std::filesystem::is_regular_file(file, ec))
            result.push_back(file);
    }
    return result;
}

std::vector<std::filesystem::path> with_recent_file(const std::vector<std::filesystem::path>& list,
                                                    const std::filesystem::path& file)
{
    std::vector<std::filesystem::path> result;
    const std::filesystem::path chosen = file.lexically_normal();
    if (!chosen.empty() && is_storable_preference(chosen.string()))
        result.push_back(chosen);
    for (const auto& entry : existing_recent_files(list)) {
        // Tested before adding: after a new file, only seven older ones still fit.
        if (static_cast<int>(result.size()) == kRecentFileCount)
            break;
        const std::filesystem::path normal = entry.lexically_normal();
        if (std::find(result.begin(), result.end(), normal) == result.end() &&
            is_storable_preference(normal.string()))
            result.push_back(normal);
    }
    return result;
}

PreferenceWriteResult write_recent_files(const std::filesystem::path& preferences_file,
                                         const std::vector<std::filesystem::path>& list)
{
    PreferenceEntries entries;
    for (int index = 0; index < kRecentFileCount; ++index) {
        const auto at = static_cast<std::size_t>(index);
        // Writing empty values past the list's end clears entries left from a longer list.
        entries.emplace_back(recent_file_key(index), at < list.size() ? list[at].string() : std::string());
    }
    return write_preferences(preferences_file, entries);
}

}  // namespace tqz
