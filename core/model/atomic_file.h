// Replacing a file so that a failure never destroys the previous one, and reading the files
// the operator names. The new bytes go to an unnamed file in the target's folder (O_TMPFILE),
// are flushed to the disk, and only then get a name: the target's for a new file, else a
// temporary one that is renamed over the old file at once. Where the file system has no
// unnamed files the temporary is named from the start (".NAME.XXXXXX"); a temporary that a
// killed save left behind is removed by the next save of the same file.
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
std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// A file opened for writing from its start, for a record written while a run goes on (the
// tool's trace): created when missing, emptied otherwise. Only a regular file is opened: a
// named pipe, a folder or a device is refused before anything is done to it, and the open
// itself never blocks. A descriptor (close-on-exec, blocking writes), or -1 with `error` set
// to the reason ("is a named pipe", ...).
int open_regular_file_for_writing(const std::filesystem::path& file, std::string* error);

// The whole file, or nullopt with `error` set when it cannot be read. Only regular files of at
// most kMaxReadBytes are read (a FIFO or a device is refused without blocking).
std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::string* error);

}  // namespace tqz
