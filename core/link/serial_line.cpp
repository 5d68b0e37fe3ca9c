#include "core/link/serial_line.h"

#include "core/link/link_state.h"

namespace tqz {

SerialLineAssembler::Result SerialLineAssembler::feed(std::string_view chunk)
{
    if (chunk.empty())
        return {};
    // Past the limit the line is no longer kept: it will be dropped as a whole when it ends.
    if (!overflow_ && pending_.size() + chunk.size() > kMaxReplyLine) {
        overflow_ = true;
        pending_.clear();
    }
    if (!overflow_)
        pending_.append(chunk);
    if (chunk.back() != '\n')
        return {};
    Result result;
    result.status = overflow_ ? Status::too_long : Status::line;
    result.line = std::move(pending_);
    clear();
    return result;
}

void SerialLineAssembler::clear()
{
    pending_.clear();
    overflow_ = false;
}

}  // namespace tqz
