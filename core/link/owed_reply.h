// What a command is owed by the device: one reply line. A read is answered by the reply of
// its setting (the dispatch table's row, with the number of a title line, a schedule day or
// the glyph size: "RCA005" by "CA005...", "RTSD" by "TSDO..."), every other command by an
// acknowledgement. An error code, "MENU" or "GN" answers any command.
#pragma once

#include <string>
#include <string_view>

namespace tqz {

enum class OwedKind {
    acknowledgement,  // "GO" (a set command)
    read,             // the reply that begins with `reply_prefix`
    any_line,         // whatever line comes (a raw line the operator typed)
};

struct OwedReply {
    std::string command;  // without CR LF, for messages
    OwedKind kind = OwedKind::acknowledgement;
    std::string reply_prefix;  // a read: how its reply begins
    int step = 0;              // the step of the run that sent it; 0 outside a run
};

// What `command` (with or without CR LF) is owed.
OwedReply owed_reply_of(std::string_view command);

}  // namespace tqz
