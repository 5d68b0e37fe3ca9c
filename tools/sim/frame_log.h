// The record of what the device received: one line per received frame, appended to a file
// and written at once so that a test can read it while the device runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tqz::sim {

// What stands in the log for a line that was dropped as overlong.
inline constexpr std::string_view kOverlongLogLine = "(overlong line dropped)";

class FrameLog {
public:
    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Opens `file` for appending (created when missing), without ever blocking: a named pipe
    // that nobody reads is refused. False, with the reason, on failure.
    bool open(const std::filesystem::path& file, std::string* error);
    bool is_open() const { return fd_ >= 0; }

    // One received frame (its CR LF included), escaped as the trace escapes wire bytes
    // (escape_bytes), as one line.
    void frame(std::string_view bytes);
    // A line dropped as overlong.
    void overlong();

private:
    void write_line(std::string_view text);
    int fd_ = -1;
    bool regular_ = true;
    long dropped_ = 0;  // lines a pipe's reader did not take in time
    bool cut_ = false;  // the last line went out only in part
};

}  // namespace tqz::sim
