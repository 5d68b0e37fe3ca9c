#include "command_line.h"

#include <map>

namespace tqz::tools {

namespace {

QString text_of(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytes_of(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The option as typed: the argument up to any "=value".
QString typed_name(const QString& argument)
{
    return argument.section(QLatin1Char('='), 0, 0);
}

}  // namespace

CommandLine::CommandLine(const QList<QCommandLineOption>& options, bool positionals_allowed)
    : known_(options), positionals_allowed_(positionals_allowed)
{
    parser_.addOptions(known_);
}

const QCommandLineOption* CommandLine::find(const QString& name) const
{
    for (const QCommandLineOption& option : known_) {
        if (option.names().contains(name))
            return &option;
    }
    return nullptr;
}

bool CommandLine::takes_value(const QString& name) const
{
    const QCommandLineOption* option = find(name);
    return option && !option->valueName().isEmpty();
}

std::optional<CommandLineFault> CommandLine::parse(const std::vector<std::string>& arguments)
{
    arguments_.clear();
    for (const std::string& argument : arguments)
        arguments_.append(text_of(argument));
    const bool parsed = parser_.parse(QStringList{QStringLiteral("-")} + arguments_);

    // The parser tells its faults in words only, and takes "--h" for "-h": the first fault,
    // in the order of the arguments, is found here.
    using Kind = CommandLineFault::Kind;
    qsizetype options_seen = 0;
    const auto fault = [&](Kind kind, const QString& typed) {
        options_before_fault_ = options_seen;
        return CommandLineFault{kind, bytes_of(typed)};
    };
    options_before_fault_ = -1;
    for (qsizetype i = 0; i < arguments_.size(); ++i) {
        const QString& argument = arguments_[i];
        const bool positional = argument.size() < 2 || !argument.startsWith(QLatin1Char('-'));
        if (!positionals_allowed_ && (positional || argument == QLatin1String("--")))
            return fault(Kind::unknown_option, argument);
        if (argument == QLatin1String("--"))
            break;
        if (positional)
            continue;
        const QString typed = typed_name(argument);
        const bool has_value = typed.size() < argument.size();
        if (!argument.startsWith(QLatin1String("--"))) {
            if (typed.size() != 2 || !find(typed.mid(1)))
                return fault(Kind::unknown_option, typed);
            if (has_value)
                return fault(Kind::unexpected_value, typed);
            ++options_seen;
            continue;
        }
        const QString name = typed.mid(2);
        if (name.size() < 2 || !find(name))
            return fault(Kind::unknown_option, typed);
        if (!takes_value(name)) {
            if (has_value)
                return fault(Kind::unexpected_value, typed);
        } else if (!has_value && ++i == arguments_.size()) {
            return fault(Kind::missing_value, typed);
        }
        ++options_seen;
    }
    if (!parsed)  // not reached: the parser finds no fault that the loop does not
        return fault(Kind::unknown_option, arguments_.join(QLatin1Char(' ')));
    return std::nullopt;
}

std::vector<FoundOption> CommandLine::options() const
{
    // optionNames() lists the options as found, values() the values of one option in order:
    // the n-th time an option is found, it has its n-th value.
    std::vector<FoundOption> found;
    std::map<const QCommandLineOption*, qsizetype> taken;
    for (const QString& name : parser_.optionNames()) {
        if (options_before_fault_ >= 0 && std::ssize(found) == options_before_fault_)
            break;
        std::string value;
        if (takes_value(name))
            value = bytes_of(parser_.values(name).value(taken[find(name)]++));
        found.push_back({bytes_of(name), std::move(value)});
    }
    return found;
}

std::vector<std::string> CommandLine::positional() const
{
    std::vector<std::string> words;
    for (const QString& argument : parser_.positionalArguments())
        words.push_back(bytes_of(argument));
    return words;
}

}  // namespace tqz::tools
