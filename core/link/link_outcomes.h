// Where the link reports what became of a reply: every line matched against the dispatch
// table, serial or TCP/IP, with what it was and the line itself. The program hands it to the
// dialog that is open (a glyph editor shows the glyph it asked for); the tool pairs it with
// the step that sent the command. The core opens nothing for it.
#pragma once

namespace tqz {

struct DispatchResult;

class LinkOutcomes {
public:
    virtual ~LinkOutcomes() = default;
    virtual void dispatched(const DispatchResult& result) = 0;
};

}  // namespace tqz
