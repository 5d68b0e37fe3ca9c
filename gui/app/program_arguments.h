// The program's command line: `tqz470nrv [FILE.dat]`, `--help` and `--version` (which print
// and end without a window). Qt's own options (-platform, -display, ...) are taken out by
// QApplication first; what is left is read here, byte for byte (a file name need not be
// UTF-8).
#pragma once

#include <string>
#include <vector>

struct ProgramArguments {
    bool help = false;
    bool version = false;
    std::string file;   // empty: none
    std::string error;  // the first wrong argument, said as the message to print
};

// `arguments`: those after the program name. "--" makes the next argument the file.
ProgramArguments parse_program_arguments(const std::vector<std::string>& arguments);

// Whether --help or --version (-h, -v) is among `arguments`: they are answered before Qt
// needs a display.
bool asks_help_or_version(const std::vector<std::string>& arguments);

std::string program_help_text();
std::string program_version_text();
