// Replacing a file so that a failure never destroys the previous one: the new bytes go to a
// temporary file beside it, are flushed to the disk, and only then renamed over the old file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tqz {

// Empty on success, otherwise the reason (for the operator or a log line).
std::optional<std::string> write_file_atomically(const std::filesystem::path& target,
                                                 std::string_view bytes);

// The whole file, or nullopt with `error` set when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::string* error);

}  // namespace tqz
