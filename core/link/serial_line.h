// Collects the bytes of the serial port into reply lines. A line ends when a read ends in LF;
// a LF inside a read does not end it, so replies that arrive together are one line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tqz {

class SerialLineAssembler {
public:
    enum class Status { none, line, too_long };
    struct Result {
        Status status = Status::none;
        std::string line;
    };

    // Takes the bytes of one read.
    Result feed(std::string_view chunk);
    void clear();

private:
    std::string pending_;
    bool overflow_ = false;
};

}  // namespace tqz
