/*
 * Stands in for the real transport: writes are kept for later checks, TCP receives play back a
 * scripted queue, and the fixture starts each test from a reset link state and image.
 */
#include "support/fake_link_io.h"

#include <algorithm>
#include <cstring>

#include "core/link/reply_dispatch.h"

namespace tqz::test {

bool FakeLinkIo::tcp_write(const LinkState& link, std::string_view command)
{
    if (tcp_write_fails)
        return false;
    tcp_commands.emplace_back(command);
    tcp_slots.push_back(is_server(link) ? link.select_number : 0);
    return true;
}

long FakeLinkIo::tcp_receive(const LinkState&, char* buffer, std::size_t capacity,
                             std::chrono::steady_clock::time_point deadline)
{
    receive_deadlines.push_back(deadline);
    // An empty script also gives -1, like a scripted nullopt, but consumes nothing.
    if (tcp_replies.empty())
        return -1;
    const std::optional<std::string> reply = tcp_replies.front();
    tcp_replies.pop_front();
    if (!reply)
        return -1;
    // A reply longer than the buffer is cut, and its rest is lost with the popped entry.
    const std::size_t count = std::min(capacity, reply->size());
    std::memcpy(buffer, reply->data(), count);
    return static_cast<long>(count);
}

SessionFixture::SessionFixture()
{
    reset_link_state(link);
    reset_config_image(image, link);
}

}  // namespace tqz::test
