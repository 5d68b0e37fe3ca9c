// Where the preferences file "tqz470nrv.ini" lives: the user's configuration directory
// (QStandardPaths::GenericConfigLocation, normally ~/.config, or $XDG_CONFIG_HOME). Every
// reader and writer of the program takes the path from here.
#pragma once

#include <filesystem>

std::filesystem::path preferences_file_path();
