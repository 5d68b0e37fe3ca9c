// Where the link reports what happened: a command acknowledged, a command that failed (with
// the kind of failure, the command, the reply line where one came, and the text that tells
// the operator), and every line matched against the dispatch table, serial or TCP/IP, with
// what it was and the line itself. The program turns these into its boxes and hands the
// dispatched lines to the dialog that is open (a glyph editor shows the glyph it asked for);
// the tool prints them with the step that sent the command. The core opens nothing for them.
#pragma once

#include <string>

namespace tqz {

struct DispatchResult;
struct Session;

enum class LinkFailureKind {
    not_connected,           // no link to send on ("Socket が接続されていません")
    send_failed,             // the write failed ("Socket 送信")
    answer_timeout,          // TCP/IP: the reply did not end before the deadline
    no_connect,              // serial: no answer within the reply wait
    error_reply,             // "E0".."E3"
    negative,                // "GN": the device refused in its mode
    menu,                    // "MENU": the device shows its menu
    reply_error,             // a line that answers nothing, does not fit its layout, or is too long
    glyph_of_another_code,   // a glyph read answered by the glyph of another code
    broadcast_read_refused,  // a read to the RS-485 broadcast address, where no device answers
    glyph_run_stopped,       // a glyph run stopped, naming the registration
};

// Whether the failure is the device's or the link's word (error) or the program's refusal to
// go on (warning); the program shows the one with the error icon, the other with the warning.
enum class LinkFailureSeverity { error, warning };

struct LinkFailure {
    LinkFailureKind kind = LinkFailureKind::reply_error;
    LinkFailureSeverity severity = LinkFailureSeverity::error;
    std::string command;  // without CR LF; empty when no command was concerned
    std::string line;     // the reply line where one came, CR LF kept
    std::string text;     // what the operator is told ("Command Error", "No Connect", ...)
    int step = 0;         // the step of the run whose command got no answer; 0 outside a run
    // Where and why, one line (failure_detail.h); filled when the failure is reported.
    std::string detail{};
    bool connection_closed = false;  // TCP/IP: the device closed the connection instead of answering
};

struct LinkAcknowledgement {
    std::string command;  // the command acknowledged, when known
    std::string text;     // "Success" (serial, on the next tick) or "Socket ＯＫ" (TCP/IP)
};

class LinkOutcomes {
public:
    virtual ~LinkOutcomes() = default;
    virtual void dispatched(const DispatchResult& result) = 0;
    virtual void acknowledged(const LinkAcknowledgement& acknowledgement) = 0;
    virtual void failed(const LinkFailure& failure) = 0;
};

// Tell session.outcomes, when there is one.
void report_acknowledged(Session& session, LinkAcknowledgement acknowledgement);
void report_failure(Session& session, LinkFailure failure);

}  // namespace tqz
