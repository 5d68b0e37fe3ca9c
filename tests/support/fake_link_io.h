// A transport for the core's tests: records every write, answers TCP receives from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/link/link_io.h"
#include "core/link/session.h"
#include "support/recording_outcomes.h"
#include "support/recording_prompter.h"

namespace tqz::test {

class FakeLinkIo : public LinkIo {
public:
    void serial_write(std::string_view frame) override { serial_frames.emplace_back(frame); }
    bool tcp_write(const LinkState& link, std::string_view command) override;
    long tcp_receive(const LinkState& link, char* buffer, std::size_t capacity,
                     std::chrono::steady_clock::time_point deadline) override;

    std::vector<std::string> serial_frames;
    std::vector<std::string> tcp_commands;
    std::vector<int> tcp_slots;  // the slot (server) or 0 (client) each command went to
    bool tcp_write_fails = false;
    std::deque<std::optional<std::string>> tcp_replies;  // nullopt: no answer in time
    std::vector<std::chrono::steady_clock::time_point> receive_deadlines;
};

// An image, a link state, the fake and a recording prompter, wired into a session; the link's
// outcomes are kept and shown as boxes of the prompter, as the program shows them.
struct SessionFixture {
    SessionFixture();
    ConfigImage image;
    LinkState link;
    FakeLinkIo io;
    RecordingPrompter prompter;
    RecordingOutcomes outcomes{&prompter};
    Session session{image, link, io, prompter, nullptr, &outcomes};
};

}  // namespace tqz::test
