/*
 * Queues runs of bytes, each with the time its first byte is through, and hands the bytes back as
 * the caller's clock passes them. push() puts a run behind free_at_, take_due() drains from the
 * front, and next_due() tells when to ask again.
 */
#include "serial_wire.h"

#include <algorithm>

namespace tqz::sim {

SerialWire::SerialWire(int baud)
    : character_((std::chrono::nanoseconds(std::chrono::seconds(kBitsPerCharacter)).count() + baud - 1) /
                 baud)
{
}

void SerialWire::push(std::string_view bytes, Clock::time_point now)
{
    if (bytes.empty())
        return;
    const Clock::time_point first_due = std::max(free_at_, now) + character_;
    free_at_ = first_due + character_ * static_cast<long>(bytes.size() - 1);
    pieces_.push_back({std::string(bytes), 0, first_due});
    pending_ += bytes.size();
}

std::string SerialWire::take_due(Clock::time_point now)
{
    std::string due;
    while (!pieces_.empty()) {
        Piece& piece = pieces_.front();
        const Clock::time_point next = piece.first_due + character_ * static_cast<long>(piece.taken);
        if (next > now)
            break;
        // The byte at next is itself due, hence the + 1: with characters of 100 ns and now 250 ns
        // past next, 2 + 1 = 3 bytes are through.
        const auto through = static_cast<std::size_t>((now - next) / character_) + 1;
        const std::size_t count = std::min(through, piece.bytes.size() - piece.taken);
        due.append(piece.bytes, piece.taken, count);
        piece.taken += count;
        pending_ -= count;
        if (piece.taken < piece.bytes.size())
            break;
        pieces_.pop_front();
    }
    return due;
}

std::optional<SerialWire::Clock::time_point> SerialWire::next_due() const
{
    if (pieces_.empty())
        return std::nullopt;
    const Piece& piece = pieces_.front();
    return piece.first_due + character_ * static_cast<long>(piece.taken);
}

}  // namespace tqz::sim
