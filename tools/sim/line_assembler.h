// Cuts a byte stream into command lines. A line ends with its LF; several lines may come in
// one read and one line in several. The buffer is bounded: a line that reaches
// kMaxLineBytes without its LF is reported once as overlong and the rest of it, up to and
// including its LF, is dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device_model.h"

namespace tqz::sim {

struct LinePiece {
    enum class Kind { line, overlong };
    Kind kind = Kind::line;
    std::string bytes;  // the whole line with its LF, or the first kMaxLineBytes of an overlong one
    bool operator==(const LinePiece&) const = default;
};

class LineAssembler {
public:
    explicit LineAssembler(std::size_t max_line = kMaxLineBytes) : max_line_(max_line) {}

    // The lines (and overlong heads) completed by these bytes, in order.
    std::vector<LinePiece> feed(std::string_view bytes);

    // Bytes of the line begun and not yet ended (0 while an overlong line is being dropped).
    std::size_t pending() const { return buffer_.size(); }

private:
    std::size_t max_line_;
    std::string buffer_;
    bool dropping_ = false;
};

}  // namespace tqz::sim
