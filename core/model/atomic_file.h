// Replacing a file so that a failure never destroys the previous one: the new bytes go to a
// temporary file beside it, are flushed to the disk, and only then renamed over the old file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tqz {

// The largest file the program reads: far more than any of its files holds, small enough
// that a wrong choice in a file dialog (a disk image, a device) cannot exhaust the memory.
inline constexpr std::size_t kMaxReadBytes = 64u * 1024 * 1024;

// Empty on success, otherwise the reason (for the operator or a log line). An existing file
// that is protected (not writable for this user, or with no write permission bit set at all,
// which counts for the administrator too) is refused and left alone.
std::optional<std::string> write_file_atomically(const std::filesystem::path& target,
                                                 std::string_view bytes);

// The whole file, or nullopt with `error` set when it cannot be read. Only regular files of at
// most kMaxReadBytes are read (a FIFO or a device is refused without blocking).
std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::string* error);

}  // namespace tqz
