/*
 * Passes link results to the session's outcomes receiver and drops them when none is set.
 */
#include "core/link/link_outcomes.h"

#include <utility>

#include "core/link/failure_detail.h"
#include "core/link/session.h"

namespace tqz {

void report_acknowledged(Session& session, LinkAcknowledgement acknowledgement)
{
    if (session.outcomes)
        session.outcomes->acknowledged(std::move(acknowledgement));
}

void report_failure(Session& session, LinkFailure failure)
{
    if (!session.outcomes)
        return;
    // A detail the caller filled in is kept; otherwise the link's state at this moment supplies
    // it.
    if (failure.detail.empty())
        failure.detail = failure_detail(failure, session.link, session.image);
    session.outcomes->failed(failure);
}

}  // namespace tqz
