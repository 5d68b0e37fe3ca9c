// Writes one key of the preferences file at once (creating its directory first), for the
// link dialogs. The result tells whether the write took; the caller decides what the operator
// is told.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/model/preferences.h"

class PreferencesWriter {
public:
    explicit PreferencesWriter(std::filesystem::path file);

    tqz::PreferenceWriteResult write(std::string_view key, int value) const;
    tqz::PreferenceWriteResult write(std::string_view key, std::string_view value) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};
