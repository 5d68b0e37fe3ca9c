// The 256 titles as CSV, for spreadsheet programs: UTF-8 with a byte order mark, a header
// "line,label,title", then one row per title line: the line 1..256, its label as the page
// combo shows it under the page mode ("001", "001T"), the title as text with the escapes of
// title_escapes.h. Fields are quoted as RFC 4180 says; lines end CR LF.
#pragma once

#include <string>
#include <string_view>

#include "core/model/config_image.h"
#include "core/model/settings_yaml.h"

namespace tqz {

std::string titles_csv(const ConfigImage& image);

// Takes the titles of the text into `image` (the defaults, or a base file's settings). Rows
// may come in any order and may be left out (those titles stay; counted in `missing`); the
// label must be the line's label in one of the two page modes. Each title is checked as the
// title editor checks it. Only when everything checks out are the titles stored.
TextImportResult import_titles_csv(std::string_view text, ConfigImage& image);

}  // namespace tqz
