// Values the device cannot hold under the current page mode, named before a run sends them.
// In 2-line mode the device has pages 1..128: a schedule entry whose page lies above that is
// sent as "000" (off), and a power-on page above it is refused by the device. Such values come
// from a settings file of the other mode or from a change of the page mode.
#pragma once

#include <string>
#include <vector>

#include "core/model/config_image.h"

namespace tqz {

class Prompter;

// What a run sends: the schedule's all-days run, or the send-all run (schedules and the
// power-on page).
enum class UnheldScope { schedule, send_all };

// One line per value, in the order the run sends them, for example
// "スケジュール 日 03 パターン番号 13: ページ 201" or "電源投入時ページ: ページ 200".
std::vector<std::string> unheld_values(const ConfigImage& image, UnheldScope scope);

// When there are such values, one Yes/No box lists them (the first 20, then how many more);
// true for Yes, and true without a box when there are none.
bool confirm_unheld_values(Prompter& prompter, const ConfigImage& image, UnheldScope scope);

}  // namespace tqz
