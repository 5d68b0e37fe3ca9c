// The settings' YAML form. The first byte picks what the rest is:
//   0: a settings file: its image, exported and imported into the defaults, gives the same
//      settings file byte for byte;
//   1: title bytes: their escaped text gives them back exactly;
//   2: YAML text to import: a refused text leaves the image as it was and says why; an
//      accepted one exports to a text that imports to the same settings.
#include <string>

#include "fuzz_support.h"
#include "core/model/settings_file.h"
#include "core/model/settings_yaml.h"
#include "core/model/title_escapes.h"

TQZ_FUZZ_TARGET(settings_yaml)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    const std::uint8_t mode = in.byte() % 3;
    const std::string_view rest = in.rest();

    if (mode == 1) {
        const std::string title(rest);
        const TitleBytes back = escaped_title_bytes(escaped_title_text(title));
        TQZ_FUZZ_CHECK(back.bytes.has_value());
        TQZ_FUZZ_CHECK(*back.bytes == title);
        return;
    }

    ConfigImage& image = spare_image(0);
    copy_image(image, pristine());
    if (mode == 0) {
        static const std::filesystem::path file = scratch_dir() / "settings.dat";
        write_scratch(file, rest);
        if (!read_settings_file(image, file).ok)
            return;
        ConfigImage& back = spare_image(1);
        copy_image(back, pristine());
        const TextImportResult result = import_settings_yaml(settings_yaml(image), back);
        TQZ_FUZZ_CHECK(result.ok);
        TQZ_FUZZ_CHECK(result.missing == 0);
        TQZ_FUZZ_CHECK(settings_file_bytes(back) == settings_file_bytes(image));
        return;
    }

    ConfigImage& before = spare_image(1);
    copy_image(before, image);
    const TextImportResult result = import_settings_yaml(rest, image);
    if (!result.ok) {
        TQZ_FUZZ_CHECK(!result.errors.empty());
        TQZ_FUZZ_CHECK(result.errors.size() <= kMaxImportErrors);
        TQZ_FUZZ_CHECK(same_image(image, before));
        return;
    }
    ConfigImage& again = spare_image(2);
    copy_image(again, pristine());
    TQZ_FUZZ_CHECK(import_settings_yaml(settings_yaml(image), again).ok);
    TQZ_FUZZ_CHECK(settings_file_bytes(again) == settings_file_bytes(image));
}
