// Glyph list files on the command line: loading one with its checks, and the two commands that
// need no link, the size conversion of a whole list and the bitmap of one registration.
#pragma once

#include <optional>
#include <string>

#include "cli_console.h"
#include "cli_options.h"
#include "cli_runs.h"
#include "core/glyphs/glyph_model.h"
#include "core/model/config_image.h"

namespace tqz::cli {

std::string size_name(GlyphSize size);

// The size a list file name stands for by its extension (.tll, .tlm, .tls).
std::optional<GlyphSize> list_file_size(const std::string& file);

// Reads the list file into the store of `size`; a file that cannot be opened, is short or long
// or holds something other than hexadecimal digits is reported on the console and gives
// kExitUsage (nothing stored), kExitOk otherwise.
int load_glyph_list(ConfigImage& image, GlyphSize size, const std::string& file, Console& console);
// The same for `glyphs register SIZE FILE`, after refusing a file whose name ends in the
// extension of another size.
int load_glyph_list_of_size(ConfigImage& image, GlyphSize size, const std::string& file, Console& console);

// glyphs convert IN OUT
int run_glyphs_convert(const Options& options, Console& console);
// glyphs bmp FILE NUMBER OUT.bmp
int run_glyphs_bmp(const Options& options, Console& console);

}  // namespace tqz::cli
