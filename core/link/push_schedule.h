// Serving many devices at once: which device a free job takes next, and the results in device
// order. A push has `devices` places (device 1..N in the order the devices were taken) and at
// most `jobs` of them are worked on at a time; a device that fails never stops the others.
// The schedule knows nothing of links: the caller starts a device when start() gives it a
// place and tells the schedule how it ended.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tqz {

template <typename Result>
class PushSchedule {
public:
    // `jobs` below 1 counts as 1.
    PushSchedule(int devices, int jobs)
        : places_(static_cast<std::size_t>(devices > 0 ? devices : 0)), jobs_(jobs > 0 ? jobs : 1)
    {
    }

    // Whether a job is free and a place waits for a device.
    bool can_start() const { return running_ < jobs_ && first_open() < places_.size(); }

    // The place (0-based) the next device takes: the lowest one that waits; nullopt when no
    // job is free or every place is taken.
    std::optional<int> start()
    {
        if (!can_start())
            return std::nullopt;
        const std::size_t place = first_open();
        places_[place].state = State::running;
        ++running_;
        return static_cast<int>(place);
    }

    // The device at `place` has ended with `result`.
    void finish(int place, Result result)
    {
        Place& p = places_.at(static_cast<std::size_t>(place));
        if (p.state != State::running)
            return;
        p.state = State::ended;
        p.result = std::move(result);
        --running_;
    }

    // The device at `place` was no device after all (it never answered): the place waits for
    // the next device, which gets its number.
    void give_back(int place)
    {
        Place& p = places_.at(static_cast<std::size_t>(place));
        if (p.state != State::running)
            return;
        p.state = State::open;
        --running_;
    }

    // The results that can be told now, in device order: those of every ended device whose
    // places before it have all ended (and were not taken already). Each is taken once.
    std::vector<Result> take_ready()
    {
        std::vector<Result> ready;
        while (told_ < places_.size() && places_[told_].state == State::ended) {
            ready.push_back(std::move(*places_[told_].result));
            places_[told_].result.reset();  // told: nothing of it is kept
            ++told_;
        }
        return ready;
    }

    // When no more devices come: the results not told yet, in device order, the places that
    // never got a device left out.
    std::vector<Result> take_rest()
    {
        std::vector<Result> rest;
        for (; told_ < places_.size(); ++told_) {
            if (places_[told_].state == State::ended)
                rest.push_back(std::move(*places_[told_].result));
            places_[told_].result.reset();
            places_[told_].state = State::ended;
        }
        return rest;
    }

    int running() const { return running_; }
    // Places that have a device (running or ended) or had one.
    std::size_t taken() const
    {
        std::size_t count = 0;
        for (const Place& p : places_)
            count += p.state == State::open ? 0 : 1;
        return count;
    }
    // Every place has ended and been told.
    bool all_told() const { return told_ == places_.size(); }
    std::size_t devices() const { return places_.size(); }

private:
    enum class State { open, running, ended };
    struct Place {
        State state = State::open;
        std::optional<Result> result;
    };

    std::size_t first_open() const
    {
        std::size_t place = told_;
        while (place < places_.size() && places_[place].state != State::open)
            ++place;
        return place;
    }

    std::vector<Place> places_;
    int jobs_;
    int running_ = 0;
    std::size_t told_ = 0;
};

}  // namespace tqz
