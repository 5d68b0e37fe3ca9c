// The settings as text: export of a settings file to YAML or to a CSV of its titles, import
// back into a settings file, and the loading of a YAML export wherever the tool takes a
// settings file (diff, send-all). The formats are the core's; this reads and writes files.
#pragma once

#include <string>

#include "cli_console.h"
#include "cli_options.h"
#include "core/model/config_image.h"

namespace tqz::cli {

// Whether the file's name says it holds settings as YAML (".yaml" or ".yml", any case).
bool is_yaml_file(const std::string& file);

// Reads a YAML export over `image` (which holds the defaults); false after its errors (up to
// 20) were printed, with `image` unchanged.
bool load_settings_yaml(const std::string& file, ConfigImage& image, Console& console);

// export FILE.dat OUT.yaml|OUT.csv: 0, or 2 when a file cannot be read or written.
int run_export(const Options& options, Console& console);

// import IN.yaml|IN.csv OUT.dat [--into BASE.dat]: 0, or 2 when a file is refused (nothing is
// written then) or cannot be written.
int run_import(const Options& options, Console& console);

}  // namespace tqz::cli
