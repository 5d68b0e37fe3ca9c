// One direction of a serial line at a given rate: every character takes 11 bits (start bit,
// 8 data bits, even parity, stop bit), so bytes handed over together still pass one after
// the other. Standard C++, with the time given by the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tqz::sim {

class SerialWire {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kBitsPerCharacter = 11;

    // `baud` > 0: bits a second.
    explicit SerialWire(int baud);

    // The time one character takes on the line, rounded up to the nanosecond.
    std::chrono::nanoseconds character_time() const { return character_; }

    // Bytes handed to the line at `now`; they go after what is still on it.
    void push(std::string_view bytes, Clock::time_point now);
    // The bytes whose last bit has passed by `now`, in the order they were pushed.
    std::string take_due(Clock::time_point now);
    // When the next byte will have passed; nullopt when nothing is on the line.
    std::optional<Clock::time_point> next_due() const;
    // Bytes on the line that have not passed yet.
    std::size_t pending() const { return pending_; }

private:
    struct Piece {
        std::string bytes;
        std::size_t taken = 0;
        Clock::time_point first_due;  // byte k is through at first_due + k characters
    };

    std::chrono::nanoseconds character_;
    std::deque<Piece> pieces_;
    std::size_t pending_ = 0;
    Clock::time_point free_at_{};  // when the last byte pushed will have passed
};

}  // namespace tqz::sim
