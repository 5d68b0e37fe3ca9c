// The writer that bench/crash_saves.sh kills: it saves one kind of file through the core, two
// versions in turn, as fast as it can, until it is killed.
//
//     crash_writer versions KIND DIR   writes DIR/a and DIR/b: the two versions, byte for byte
//     crash_writer loop KIND FILE      says "ready", then saves version a, b, a, ... into FILE
//     crash_writer once KIND FILE      saves version a into FILE once
//
// KIND: settings (a ".dat" file), list (a ".tls" glyph list) or preferences (one key of the
// preferences file, rewritten with the other value each time).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "core/glyphs/glyph_list_file.h"
#include "core/glyphs/glyph_model.h"
#include "core/link/link_state.h"
#include "core/model/atomic_file.h"
#include "core/model/config_image.h"
#include "core/model/preferences.h"
#include "core/model/settings_file.h"

namespace {

using namespace tqz;
namespace fs = std::filesystem;

// The image of version `which` (0: a, 1: b): every title and every glyph digit differs.
std::unique_ptr<ConfigImage> version_image(int which)
{
    auto image = std::make_unique<ConfigImage>();
    LinkState link;
    reset_config_image(*image, link);
    const std::string letter = which == 0 ? "\x82\x60" : "\x82\x61";  // Ａ / Ｂ
    for (std::string& title : image->page_title) {
        title.clear();
        for (int i = 0; i < 28; ++i)
            title += letter;
    }
    image->offset_top = which == 0 ? 11 : 22;
    for (int index = 0; index < glyph_geometry(GlyphSize::small).registrations; ++index) {
        for (char& digit : glyph_slot(*image, GlyphSize::small, index))
            digit = which == 0 ? 'A' : '5';
    }
    return image;
}

// The preferences file both versions start from: a few keys before and after the one that
// changes, so that a partial rewrite would show.
constexpr std::string_view kPreferencesBase =
    "[TQZ-470NRV_Section]\r\nInterface=1\r\nClientServer=1\r\np_port_number=09004\r\n"
    "com_port=0\r\nlist_count=0\r\nselect_number=0\r\n";

std::string preference_value(int which)
{
    return which == 0 ? "1" : "5";
}

bool save(const std::string& kind, int which, const fs::path& file)
{
    if (kind == "settings") {
        auto image = version_image(which);
        return write_settings_file(*image, file).ok;
    }
    if (kind == "list")
        return write_glyph_list_file(*version_image(which), GlyphSize::small, file);
    if (kind == "preferences")
        return write_preference(file, kKeyComPort, preference_value(which)).ok;
    return false;
}

int usage()
{
    std::fputs("usage: crash_writer versions KIND DIR | crash_writer loop|once KIND FILE\n"
               "       KIND: settings, list or preferences\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return usage();
    const std::string mode = argv[1];
    const std::string kind = argv[2];
    const fs::path where = argv[3];
    if (kind != "settings" && kind != "list" && kind != "preferences")
        return usage();

    if (mode == "versions") {
        for (int which = 0; which < 2; ++which) {
            const fs::path file = where / (which == 0 ? "a" : "b");
            if (kind == "preferences") {
                std::ofstream(file, std::ios::binary) << kPreferencesBase;
            }
            if (!save(kind, which, file)) {
                std::fprintf(stderr, "crash_writer: cannot write %s\n", file.c_str());
                return 1;
            }
        }
        return 0;
    }
    if (mode == "once")
        return save(kind, 0, where) ? 0 : 1;
    if (mode != "loop")
        return usage();
    std::puts("ready");
    std::fflush(stdout);
    // Ever on: the kill ends it somewhere in a save.
    for (long n = 0;; ++n) {
        if (!save(kind, static_cast<int>(n % 2), where)) {
            std::fprintf(stderr, "crash_writer: save %ld failed\n", n);
            return 1;
        }
    }
}
