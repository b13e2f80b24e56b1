// How much sound live playback keeps queued at the sound server: small, so
// that an edit is heard at once, and larger step by step each time the server
// ran dry (a busy machine held the sound's thread up for longer than the
// lead), back down one step after a quiet minute. Plain C++ without a clock
// of its own: the caller says when, so that the policy is tested as it is.
#pragma once

#include <cstdint>

class LiveLead {
public:
    /// The lead to start with: an edit is heard within it.
    static constexpr double kStartSeconds = 0.030;
    /// Each step up or down.
    static constexpr double kStepSeconds = 0.030;
    /// The most it grows to: five times the start.
    static constexpr double kMostSeconds = 0.150;
    /// How long the server must not run dry before the lead steps down.
    static constexpr double kQuietSeconds = 60.0;

    /// The lead in force.
    double Seconds() const { return kStartSeconds + steps_ * kStepSeconds; }
    /// How often the lead has moved, up or down.
    std::uint64_t Moves() const { return moves_; }

    /// How long after the stream's first request a late request is not
    /// taken for a dry run: a server may take its time to settle at the start
    /// (pipewire-pulse once asked 43 ms after its first request), and a step
    /// there would slow every edit on a quiet machine.
    static constexpr double kSettleSeconds = 0.25;

    /// The server ran dry at now (seconds on any steady clock): one step up,
    /// unless at the most already or this dry run was already stepped for
    /// (told twice: by the server, and by a late request). Whether the lead moved.
    bool RanDry(double now);
    /// The server asked for sound at now. A request that comes longer than the
    /// lead after the one before means the queue ran out in between, whether
    /// or not the server says so (pipewire-pulse plays silence for a late
    /// stream without a word): a dry run. Whether the lead moved.
    bool Asked(double now);
    /// Sound was written at now: one step down after a quiet minute. Whether the lead moved.
    bool Wrote(double now);

private:
    static constexpr int kMostSteps = 4;  // (kMostSeconds - kStartSeconds) / kStepSeconds
    int steps_ = 0;
    double quietSince_ = -1.0;  // the last dry run or step down; before the first write: unknown
    double firstAsked_ = -1.0;  // the stream's first request; before it: none
    double lastAsked_ = -1.0;
    double lastRaised_ = -1.0;  // when the lead last stepped up, and its lead before
    double raisedFrom_ = 0.0;
    std::uint64_t moves_ = 0;
};
