// Page fields that can also mean automatic switching: the power-on page, the display page and
// the schedule entries. Each holds 0..255 for pages 1..256, the page count N (256 in 1-line
// mode, 128 in 2-line mode) for "PAS", and, in a schedule entry only, 257 for off.
//
// In 2-line mode N is 128, the value of page 129, so page 129 is held as 256 there. That mode
// has no page 129, yet a settings file or a change of the page mode can bring one; with this
// rule a value never has two meanings, and a change of the page mode only swaps the two
// values 128 and 256.
#pragma once

namespace tqz {

struct ConfigImage;

// The value that holds page index 0..255 under the image's page mode.
int page_value(const ConfigImage& image, int page_index);

// The page index 0..255 a value holds; -1 for PAS, off, or a value that is no page.
int page_index_of(const ConfigImage& image, int value);

// Whether the value is a page the current page mode has (index 0..N - 1).
bool is_page_of_mode(const ConfigImage& image, int value);

// Whether the value is a page of the current mode or PAS: what a power-on or display page
// Set may send.
bool is_page_or_pas(const ConfigImage& image, int value);

// The schedule's page combo holds the N pages, then "PAS" (index N), then "---" (index N + 1).
// The value an entry stores for a combo index (off is always 257), and the index that shows a
// stored value (-1, no selection, for a page the mode does not have).
int schedule_page_of_choice(const ConfigImage& image, int index);
int schedule_choice_of_page(const ConfigImage& image, int value);

// Sets page_mode. Every stored PAS moves to the new page count, and every page keeps its
// number: off stays 257, a page the new mode lacks stays stored (and shows no selection),
// except the display page, which goes back to page 1 (0).
void change_page_mode(ConfigImage& image, int page_mode);

}  // namespace tqz
