// The settings of a settings file as YAML text, and back: every setting named as the dialogs
// and the comparison name it, in its group, titles as UTF-8 text with the escapes of
// title_escapes.h. The layout is described in docs/settings-yaml.md.
//
// A value the dialogs could not give (out of its range, a title the send refuses) is written
// with the tag "!unchecked" and its stored form, so that every settings file comes back byte
// for byte; the import takes such a value as it stands, and refuses the same value untagged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/config_image.h"
#include "core/model/title_escapes.h"

namespace tqz {

// The YAML text of the settings the settings file keeps.
std::string settings_yaml(const ConfigImage& image);

struct TextImportError {
    int line = 0;         // from 1; 0 when the error has no place in the text
    std::string setting;  // the setting's name, empty for the file as a whole
    std::string message;
};

struct TextImportResult {
    bool ok = false;
    std::vector<TextImportError> errors;  // at most kMaxImportErrors, in the order found
    bool more_errors = false;             // there were more than those
    int missing = 0;                      // settings the text leaves out (they keep the base's value)
    int unchecked = 0;                    // values taken with "!unchecked"
};

inline constexpr std::size_t kMaxImportErrors = 20;

// Reads the text over `image` (the caller gives the defaults or a base) and, only when every
// value checks out, stores the result there; on any error `image` is unchanged.
TextImportResult import_settings_yaml(std::string_view text, ConfigImage& image);

// The title bytes of an escaped title text, checked as the title editor and the send check
// them (unless `is_unchecked`: then only that the title slot holds them; a zero byte, CR or LF
// is replaced when a settings file is written, as for any title).
TitleBytes importable_title(std::string_view text, bool is_unchecked);

// "FILE:LINE: SETTING: MESSAGE", for the error lists of the tool and the program.
std::string import_error_line(const std::string& file, const TextImportError& error);

}  // namespace tqz
