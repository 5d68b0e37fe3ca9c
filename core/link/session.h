// The things every send and dispatch works on, bundled for the call sites. The program
// owns exactly one image and one link state; a session only refers to them.
#pragma once

#include "core/link/link_io.h"
#include "core/link/link_outcomes.h"
#include "core/link/link_trace.h"
#include "core/link/link_state.h"
#include "core/link/prompter.h"
#include "core/model/config_image.h"

namespace tqz {

struct Session {
    ConfigImage& image;
    LinkState& link;
    LinkIo& io;
    Prompter& prompter;
    // Where every frame sent and every reply received is recorded; none when null.
    LinkTrace* trace = nullptr;
    // Told about every reply line dispatched; none when null.
    LinkOutcomes* outcomes = nullptr;
};

}  // namespace tqz
