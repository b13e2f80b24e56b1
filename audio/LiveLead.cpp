/*
 * Dry runs raise the lead and quiet writes lower it, both restarting one shared quiet time.
 */
#include "LiveLead.h"

static_assert(LiveLead::kStartSeconds + 4 * LiveLead::kStepSeconds == LiveLead::kMostSeconds);

bool LiveLead::RanDry(double now)
{
    // Set before the limit check, so a dry run at the most still delays the step down.
    quietSince_ = now;
    if (steps_ == kMostSteps) return false;
    ++steps_;
    ++moves_;
    return true;
}

bool LiveLead::Wrote(double now)
{
    if (quietSince_ < 0.0) quietSince_ = now;
    if (steps_ == 0 || now - quietSince_ < kQuietSeconds) return false;
    --steps_;
    ++moves_;
    // Four steps down thus take four quiet minutes.
    quietSince_ = now;
    return true;
}
