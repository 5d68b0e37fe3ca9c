#include "core/link/owed_reply.h"

#include <algorithm>
#include <array>

namespace tqz {

namespace {

struct ReadCommand {
    std::string_view command;  // the read's mnemonic
    std::string_view reply;    // how its reply begins
    std::size_t digits = 0;    // a number after the mnemonic, echoed after the reply's letters
};

// Every read the program and the tool send, and the extra reads the device answers.
constexpr std::array<ReadCommand, 34> kReads{{
    {"RCA", "CA", 3},  {"RSD", "SD", 2},  {"RFBML", "FBML", 0}, {"RFBMM", "FBMM", 0}, {"RFBMS", "FBMS", 0},
    {"RACA", "ACA"},   {"RAD", "ADO"},    {"RADT", "ADT"},      {"RAM", "AM"},        {"RAP", "AP"},
    {"RAR", "ARO"},    {"RCFST", "CFST"}, {"RCFSB", "CFSB"},    {"RCI", "CI"},        {"RIDOB", "IDOB"},
    {"RIDOT", "IDOT"}, {"RIDP", "IDP"},   {"RIDPM", "IDPM"},    {"RPAST", "PAST"},    {"RPOSP", "POSP"},
    {"RRM", "RM"},     {"RTSD", "TSDO"},  {"RTSDR", "TSDR"},    {"RTSDS", "TSDS"},    {"REAA", "EAA"},
    {"REGA", "EGA"},   {"REIA", "EIA"},   {"RECT", "ECT"},      {"REKA", "EKA"},      {"REPN", "EPN"},
    {"RESM", "ESM"},   {"RETR", "ETR"},   {"REMA", "EMA"},      {"RVN", "VN"},
}};

constexpr std::array<ReadCommand, 2> kCheckReads{{{"RP", "P"}, {"RVLBC", "VLBC"}}};

bool all_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

OwedReply owed_reply_of(std::string_view command)
{
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.remove_suffix(1);
    OwedReply owed;
    owed.command.assign(command);
    const auto take = [&](const ReadCommand& read) {
        owed.kind = OwedKind::read;
        owed.reply_prefix.assign(read.reply);
        owed.reply_prefix.append(command.substr(read.command.size(), read.digits));
    };
    for (const ReadCommand& read : kReads) {
        if (!command.starts_with(read.command))
            continue;
        const std::string_view rest = command.substr(read.command.size());
        // A glyph read carries its code (4 hexadecimal digits), paired with the request
        // by the glyph decoder; the others carry their number or nothing.
        const bool glyph = read.command.starts_with("RFBM");
        if ((glyph && rest.size() == 4) || (!glyph && rest.size() == read.digits && all_digits(rest))) {
            take(read);
            return owed;
        }
    }
    for (const ReadCommand& read : kCheckReads) {
        if (command == read.command) {
            take(read);
            return owed;
        }
    }
    return owed;
}

}  // namespace tqz
