#include "line_assembler.h"

#include <algorithm>

namespace tqz::sim {

std::vector<LinePiece> LineAssembler::feed(std::string_view bytes)
{
    std::vector<LinePiece> pieces;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const bool ends = lf != std::string_view::npos;
        const std::string_view part = bytes.substr(0, ends ? lf + 1 : bytes.size());
        bytes.remove_prefix(part.size());

        if (dropping_) {
            dropping_ = !ends;
            continue;
        }
        if (ends && buffer_.size() + part.size() <= max_line_) {
            buffer_ += part;
            pieces.push_back({LinePiece::Kind::line, std::move(buffer_)});
            buffer_.clear();
            continue;
        }
        // Take at most what still fits; a line that fills the buffer without its LF is
        // overlong, whether or not its LF comes next.
        const std::size_t room = max_line_ - buffer_.size();
        buffer_ += part.substr(0, std::min(room, part.size()));
        if (buffer_.size() < max_line_)
            continue;  // the line goes on in a later read
        pieces.push_back({LinePiece::Kind::overlong, std::move(buffer_)});
        buffer_.clear();
        dropping_ = !ends;
    }
    return pieces;
}

}  // namespace tqz::sim
