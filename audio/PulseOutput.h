// A WAVE file's feed played straight to a PulseAudio server (or PipeWire's
// pipewire-pulse), with up to kQueueSeconds of sound queued at the server, as
// pacat does: the whole sound is known before it starts, so a busy machine may
// hold up this program for most of two seconds without a gap. The sink itself
// is asked to hold only kSinkSeconds, so that a start, a pause and a stop
// (corked, and flushed for a stop) are heard at once. Plain C++; AudioOutput
// chooses it when a server answers, and SDL otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PulseContext.h"

class AudioFeed;

class PulseOutput {
public:
    /// Sound queued at the server at most: what a stalled program has in hand.
    static constexpr double kQueueSeconds = 2.0;
    /// What the sink holds of it once mixed, which a pause cannot take back
    /// where the sink does not rewind.
    static constexpr double kSinkSeconds = 0.025;

    /// Connects to the server; nullptr with why when there is none or the
    /// client library is missing.
    static std::unique_ptr<PulseOutput> Connect(std::string& why);
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    /// Opens a stream for feed's format, corked; false with why. The feed
    /// stays the caller's and must outlive Detach.
    bool Attach(AudioFeed& feed, std::string& why);
    /// Closes the stream; the feed is no longer read.
    void Detach();
    /// Corks or uncorks the stream (what is queued stays queued). Once
    /// paused, the feed is not read until playing again.
    void SetPaused(bool paused);
    /// Drops what is queued (while paused, before the feed goes elsewhere).
    void Flush();
    /// Whether the stream is playing (uncorked and not lost).
    bool Running() const;
    /// Whether the server or the stream has gone away since Attach.
    bool Lost() const { return server_->Lost(); }

private:
    PulseOutput() = default;
    void Write();
    enum class Pumped { Some, NoRoomOrData, Everything };
    Pumped Pump();
    void CancelDrain();  // with the main loop's lock held
    void AskWhetherPlayed();  // on the main loop's thread
    pa_usec_t DurationOf(std::uint64_t bytes) const;
    static void Requested(pa_stream* stream, std::size_t bytes, void* self);
    static void Drained(pa_stream* stream, int success, void* self);
    static void TimingArrived(pa_stream* stream, int success, void* self);
    static void LookAgain(pa_mainloop_api* api, pa_time_event* timer, const struct timeval* when, void* self);

    std::unique_ptr<PulseContext> server_;
    // The end: a drain asked for once the feed has given its last byte, then
    // the stream's queue and the sink's hold looked at until that byte has played.
    pa_operation* draining_ = nullptr;
    pa_operation* timing_ = nullptr;
    pa_time_event* lookAgain_ = nullptr;
    int looks_ = 0;
    bool lastLook_ = false;  // the server has taken every byte: the sink's hold is all that is left
    std::uint64_t bytesPerSecond_ = 0;
    AudioFeed* feed_ = nullptr;

    // The writer: it hands the feed's bytes to the stream whenever the server
    // has room, and sleeps otherwise. Lock order: mutex_, then the main loop's.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> playing_{false};
    bool uncorkPending_ = false;  ///< played, to be uncorked once the writer has queued sound
    bool quit_ = false;
    std::unique_ptr<std::uint8_t[]> scratch_;  // what one write hands over, allocated once
    std::thread writer_;
};
