// The settings two images disagree on, by the names an operator knows them by: the dialog and
// its field ("アラームの設定 入力極性"), the title line ("タイトルの設定 003B"), the schedule day
// and entry. Used to compare the program with a device (read into a scratch image), to
// verify a send-all run, and to compare two settings files.
#pragma once

#include <string>
#include <vector>

#include "core/model/config_image.h"
#include "core/model/setting_descriptors.h"

namespace tqz {

struct SettingDifference {
    std::string setting;        // the operator's name of the setting
    std::string program_value;  // as the dialog shows it
    std::string device_value;
    // The values are title text in Shift-JIS bytes (the rest is UTF-8 text): shown converted.
    bool is_title = false;
};

// The differences in a fixed order: titles, schedules, the single settings, the per-page
// settings. Each value is compared as the device keeps it, through the builder the send uses:
// a title by its codes (the IBM and NEC forms of a kanji agree, and so do trailing full-width
// spaces), the hold time by its three digits ("10s" and "010" agree), a number by the digits
// the command carries, a page by what it means; a value the send refuses by its stored form. Empty when the images agree on everything `scope` covers. The page labels follow
// the page mode of `program`. Per-page switching times are compared for the pages of the
// larger page count of the two (the device keeps the others but a run sends only those).
std::vector<SettingDifference> compare_settings(const ConfigImage& program, const ConfigImage& device,
                                                ComparedSettings scope);

// Copies into `program` every setting `scope` covers from `device`; afterwards
// compare_settings finds nothing. The caller marks the data unsaved.
void take_settings(ConfigImage& program, const ConfigImage& device, ComparedSettings scope);

// A difference as one line of text: "SETTING: PROGRAM -> DEVICE"; titles in quotes, their
// bytes as they are (the caller converts Shift-JIS where it shows them).
std::string difference_line(const SettingDifference& difference);

}  // namespace tqz
