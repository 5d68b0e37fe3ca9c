// The options of a tool's command line, read by Qt's QCommandLineParser from the program's
// own argument bytes. Each byte passes as one Latin-1 character, so option names match as
// ASCII and every value comes back byte for byte (a file name need not be UTF-8).
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <optional>
#include <string>
#include <vector>

namespace tqz::tools {

// What the parser refused; `option` is the option as it was typed, before any "=value".
struct CommandLineFault {
    enum class Kind { unknown_option, missing_value, unexpected_value };
    Kind kind;
    std::string option;
};

// One option found: its name as typed without the dashes ("h" or "help"), and its value
// ("" for an option that takes none).
struct FoundOption {
    std::string name;
    std::string value;
};

class CommandLine {
public:
    // Options that take a value have a value name; one-letter options take none. Long
    // names are typed with two dashes, one-letter names with one, one to an argument;
    // "--name VALUE" and "--name=VALUE" are both taken, and "--" makes every argument
    // after it a positional one.
    // With `positionals_allowed` false, every argument must be an option or the value of
    // one: a positional argument, and "--", is an unknown option.
    CommandLine(const QList<QCommandLineOption>& options, bool positionals_allowed);

    // `arguments`: those after the program name. The first fault, in their order.
    std::optional<CommandLineFault> parse(const std::vector<std::string>& arguments);

    // In the order in which they were typed; after a fault, those typed before it, so that
    // a tool checks their values first and the first wrong argument is the one it names.
    std::vector<FoundOption> options() const;
    std::vector<std::string> positional() const;

private:
    const QCommandLineOption* find(const QString& name) const;
    bool takes_value(const QString& name) const;

    QList<QCommandLineOption> known_;
    bool positionals_allowed_;
    QCommandLineParser parser_;
    QStringList arguments_;
    qsizetype options_before_fault_ = -1;  // -1: no fault
};

}  // namespace tqz::tools
