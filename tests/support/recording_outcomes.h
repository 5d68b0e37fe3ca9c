// The link's outcomes for the core's tests: each is kept, and shown as the program shows it,
// as a box of a recording prompter ("Success", or "Error" with the error or warning icon).
#pragma once

#include <vector>

#include "core/link/link_outcomes.h"
#include "core/link/reply_dispatch.h"
#include "support/recording_prompter.h"

namespace tqz::test {

class RecordingOutcomes : public LinkOutcomes {
public:
    // Boxes go to `boxes`; none when null.
    explicit RecordingOutcomes(RecordingPrompter* boxes = nullptr) : boxes_(boxes) {}

    void dispatched(const DispatchResult& result) override { results.push_back(result); }
    void acknowledged(const LinkAcknowledgement& acknowledgement) override;
    void failed(const LinkFailure& failure) override;

    std::vector<DispatchResult> results;
    std::vector<LinkAcknowledgement> acknowledgements;
    std::vector<LinkFailure> failures;

private:
    RecordingPrompter* boxes_;
};

}  // namespace tqz::test
