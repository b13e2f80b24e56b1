/*
 * Turns reported dry runs, requests and writes into a step count that sets the lead, on the
 * caller's clock.
 */
#include "LiveLead.h"

static_assert(LiveLead::kStartSeconds + 4 * LiveLead::kStepSeconds == LiveLead::kMostSeconds);

bool LiveLead::RanDry(double now)
{
    // Set before the early returns: even a dry run that raises nothing restarts the quiet minute.
    quietSince_ = now;
    // One dry run is heard of twice at most within the lead it outran.
    if (lastRaised_ >= 0.0 && now - lastRaised_ < raisedFrom_) return false;
    if (steps_ == kMostSteps) return false;
    lastRaised_ = now;
    // Taken before the step: after going from 30 to 60 ms, repeats are ignored for 30 ms.
    raisedFrom_ = Seconds();
    ++steps_;
    ++moves_;
    return true;
}

bool LiveLead::Asked(double now)
{
    if (firstAsked_ < 0.0) firstAsked_ = now;
    const double since = lastAsked_ < 0.0 ? 0.0 : now - lastAsked_;
    lastAsked_ = now;
    if (now - firstAsked_ < kSettleSeconds || since <= Seconds()) return false;
    return RanDry(now);
}

bool LiveLead::Wrote(double now)
{
    if (quietSince_ < 0.0) quietSince_ = now;
    if (steps_ == 0 || now - quietSince_ < kQuietSeconds) return false;
    --steps_;
    ++moves_;
    // Each step down needs its own quiet minute: 150 to 30 ms takes at least four.
    quietSince_ = now;
    return true;
}
