// The entries of the page dialogs' combos: title line labels and page numbers.
#pragma once

#include <QStringList>

#include "core/model/config_image.h"

// The 256 title line labels of the image's page mode: "001".."256", or "001T".."128B".
QStringList title_line_entries(const tqz::ConfigImage& image);

// `count` page numbers of three digits, "001" onwards.
QStringList page_number_entries(int count);

// `count` numbers of `digits` digits with leading zeros from `first` ("00".."23"); with
// `digits` 0 plain decimal ("0".."99").
QStringList number_entries(int first, int count, int digits);
