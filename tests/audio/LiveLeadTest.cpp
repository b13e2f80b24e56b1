// The live lead's policy on a simulated clock: up a step at each dry run to
// the most, down a step after each quiet minute to the start.
#include <gtest/gtest.h>

#include "LiveLead.h"

// Simulated time starts at zero and jumps an hour, so any step down below 0.030 would show before
// the first dry run.
TEST(LiveLead, GrowsAtEachDryRunAndComesBackAfterQuietMinutes)
{
    LiveLead lead;
    lead.Wrote(0.0);
    EXPECT_DOUBLE_EQ(lead.Seconds(), 0.030);
    EXPECT_FALSE(lead.Wrote(3600.0)) << "never below the start";

    const double grown[] = {0.060, 0.090, 0.120, 0.150, 0.150, 0.150};
    double now = 3600.0;
    for (double expected : grown) {
        // Each of the first four dry runs adds 0.030, from 0.030 up to 0.150; the last two find
        // the lead at its most.
        lead.RanDry(now += 1.0);
        EXPECT_DOUBLE_EQ(lead.Seconds(), expected) << "after a dry run at " << now;
    }
    EXPECT_EQ(lead.Moves(), 4u) << "dry runs at the most move nothing";

    const double dry = now;
    // The last dry run moved nothing, yet the minute counts from it: from the last move, two
    // seconds earlier, 61.9 s would have passed here and the lead would step down.
    EXPECT_FALSE(lead.Wrote(dry + 59.9)) << "not before a quiet minute";
    EXPECT_TRUE(lead.Wrote(dry + 60.0));
    EXPECT_DOUBLE_EQ(lead.Seconds(), 0.120);
    EXPECT_FALSE(lead.Wrote(dry + 119.9)) << "each step down waits a minute of its own";
    EXPECT_TRUE(lead.Wrote(dry + 120.0));
    EXPECT_DOUBLE_EQ(lead.Seconds(), 0.090);

    // A dry run in between starts the quiet minute afresh.
    lead.RanDry(dry + 150.0);
    EXPECT_DOUBLE_EQ(lead.Seconds(), 0.120);
    // Counted from the step at dry + 120, the minute would have ended at dry + 180 and this call
    // would return true.
    EXPECT_FALSE(lead.Wrote(dry + 209.0));
    EXPECT_TRUE(lead.Wrote(dry + 210.0));
    // Four steps up, two down, one up and one down.
    EXPECT_EQ(lead.Moves(), 8u);
}

TEST(LiveLead, ARequestLaterThanTheLeadIsADryRunOnceTheStreamHasSettled)
{
    LiveLead lead;
    double now = 100.0;
    EXPECT_FALSE(lead.Asked(now));
    EXPECT_FALSE(lead.Asked(now += 0.043)) << "a late request while the stream settles";
    while (now < 100.0 + LiveLead::kSettleSeconds) EXPECT_FALSE(lead.Asked(now += 0.005));
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(lead.Asked(now += 0.005)) << "requests as often as they should come";
    EXPECT_FALSE(lead.Asked(now += 0.029)) << "late, but within the lead";
    EXPECT_EQ(lead.Moves(), 0u);

    EXPECT_TRUE(lead.Asked(now += 0.031)) << "the queue ran out before this request";
    EXPECT_DOUBLE_EQ(lead.Seconds(), 0.060);
    // The time passed here is not stored in now, so the next gap of 0.055 still runs from the last
    // request.
    EXPECT_FALSE(lead.RanDry(now + 0.002)) << "the server's word on the same dry run steps no more";
    EXPECT_FALSE(lead.Asked(now += 0.055)) << "within the larger lead";
    EXPECT_TRUE(lead.RanDry(now += 1.0)) << "a later dry run is one of its own";
    EXPECT_TRUE(lead.Asked(now += 0.091));
    EXPECT_DOUBLE_EQ(lead.Seconds(), 0.120);
    // The three steps are 0.030 to 0.060, 0.090 and 0.120.
    EXPECT_EQ(lead.Moves(), 3u);
}
