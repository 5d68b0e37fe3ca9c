/*
 * Stores single preference values in the file named at construction. Both overloads make sure its
 * directory exists and then hand over to tqz::write_preference, whose result they return
 * unchanged.
 */
#include "gui/app/preferences_writer.h"

#include <system_error>

PreferencesWriter::PreferencesWriter(std::filesystem::path file) : file_(std::move(file)) {}

namespace {

void ensure_directory(const std::filesystem::path& file)
{
    std::error_code ignored;  // a directory that cannot be made fails the write itself
    // A bare file name has no parent path, so there is nothing to create.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
}

}  // namespace

tqz::PreferenceWriteResult PreferencesWriter::write(std::string_view key, int value) const
{
    ensure_directory(file_);
    return tqz::write_preference(file_, key, value);
}

tqz::PreferenceWriteResult PreferencesWriter::write(std::string_view key, std::string_view value) const
{
    ensure_directory(file_);
    return tqz::write_preference(file_, key, value);
}
