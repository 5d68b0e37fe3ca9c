// The settings file reader: any bytes as a ".dat" file.
//
// A refused file leaves the image exactly as it was; an accepted one, saved and loaded again,
// gives the same file (load -> save -> load is stable), with nothing left to replace.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "core/model/settings_file.h"

TQZ_FUZZ_TARGET(settings_file)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    static const std::filesystem::path file = scratch_dir() / "settings.dat";
    write_scratch(file, input);

    ConfigImage& image = spare_image(0);
    copy_image(image, pristine());
    image.data_present = 1;
    image.page_title[7] = "\x82\x60";
    image.offset_top = 123;  // values a short file keeps (not the default, in range)
    ConfigImage& before = spare_image(1);
    copy_image(before, image);

    const SettingsReadResult read = read_settings_file(image, file);
    if (!read.ok) {
        TQZ_FUZZ_CHECK(!read.error.empty());
        TQZ_FUZZ_CHECK(read.error_line >= 0 && read.error_line <= kSettingsFileLines);
        TQZ_FUZZ_CHECK(same_image(image, before));
        return;
    }
    TQZ_FUZZ_CHECK(read.error.empty());
    TQZ_FUZZ_CHECK(image.data_present == 0);
    for (const std::string& title : image.page_title)
        TQZ_FUZZ_CHECK(title.size() <= kTitleMaxStoredBytes);
    TQZ_FUZZ_CHECK(image.alarm_hold_time.size() <= 3);

    TitleReplacements first;
    const std::string saved = settings_file_bytes(image, &first);
    write_scratch(file, saved);
    ConfigImage& again = spare_image(2);
    copy_image(again, pristine());
    TQZ_FUZZ_CHECK(read_settings_file(again, file).ok);
    TitleReplacements second;
    TQZ_FUZZ_CHECK(settings_file_bytes(again, &second) == saved);
    TQZ_FUZZ_CHECK(second.characters == 0);
    // A file that holds every line sets every field it has: read back from its saved copy,
    // the image is the same, unless title bytes had to be replaced.
    if (read.line_count >= kSettingsFileLines && first.characters == 0)
        TQZ_FUZZ_CHECK(same_image(again, image));
}
