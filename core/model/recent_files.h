// The "最近使ったファイル" list: the last settings files opened or saved, newest first, kept in
// the preferences file under keys of its own ("recent_file1" .. "recent_file8"), beside the
// link settings. The Windows version had no such list and reads past these keys.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/model/preferences.h"

namespace tqz {

inline constexpr int kRecentFileCount = 8;

// "recent_file1" for index 0.
std::string recent_file_key(int index);

// The stored list, newest first; empty keys are skipped. Files that are gone are kept here
// (a medium may come back); existing_recent_files leaves them out.
std::vector<std::filesystem::path> read_recent_files(const std::filesystem::path& preferences_file);

// The entries of `list` that name a regular file now.
std::vector<std::filesystem::path> existing_recent_files(const std::vector<std::filesystem::path>& list);

// `file` first, then the other existing files of `list` without it, at most kRecentFileCount.
// A name that the preferences file cannot hold (a line break, white space at either end) is
// not taken.
std::vector<std::filesystem::path> with_recent_file(const std::vector<std::filesystem::path>& list,
                                                    const std::filesystem::path& file);

// Writes all kRecentFileCount keys at once (the unused ones empty).
PreferenceWriteResult write_recent_files(const std::filesystem::path& preferences_file,
                                         const std::vector<std::filesystem::path>& list);

}  // namespace tqz
