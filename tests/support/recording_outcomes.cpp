/*
 * Keeps each outcome in a list first and then shows it as a box if there is a prompter, so a test
 * without one can still check it.
 */
#include "support/recording_outcomes.h"

namespace tqz::test {

void RecordingOutcomes::acknowledged(const LinkAcknowledgement& acknowledgement)
{
    acknowledgements.push_back(acknowledgement);
    if (boxes_)
        boxes_->message("Success", acknowledgement.text, BoxIcon::none, true);
}

void RecordingOutcomes::failed(const LinkFailure& failure)
{
    failures.push_back(failure);
    if (boxes_)
        boxes_->message("Error", failure.text,
                        failure.severity == LinkFailureSeverity::warning ? BoxIcon::warning : BoxIcon::error,
                        true);
}

}  // namespace tqz::test
