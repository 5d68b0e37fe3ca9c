#include "frame_log.h"

#include <cerrno>
#include <cstring>

namespace tqz::sim {

std::string escape_frame(std::string_view frame)
{
    std::string text;
    text.reserve(frame.size() + 4);
    for (const char c : frame) {
        switch (c) {
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            text += c;
        }
    }
    return text;
}

bool FrameLog::open(const std::filesystem::path& file, std::string* error)
{
    out_.open(file, std::ios::out | std::ios::app | std::ios::binary);
    if (out_.is_open())
        return true;
    if (error != nullptr)
        *error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return false;
}

void FrameLog::frame(std::string_view bytes)
{
    write_line(escape_frame(bytes));
}

void FrameLog::overlong()
{
    write_line(kOverlongLogLine);
}

void FrameLog::write_line(std::string_view text)
{
    if (!out_.is_open())
        return;
    out_ << text << '\n';
    out_.flush();
}

}  // namespace tqz::sim
