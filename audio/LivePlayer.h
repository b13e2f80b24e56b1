// Live playback: the rows sound without end on the default audio device, and
// every new tone handed over is heard within a few tens of milliseconds. The
// audio thread synthesizes (LiveSynth) and takes new tones through a
// lock-free hand-off; a worker thread of this player finds each tone's peak
// as the file's render would, so the live sound is at the file's level, and
// hands the tone over. Plain C++; the window and kalvo-render both use it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "AudioOutput.h"
#include "LatestValue.h"
#include "LiveSynth.h"
#include "LiveLead.h"
#include "LiveTone.h"
#include "PulseContext.h"

struct SdlAudio;

class LivePlayer {
public:
    /// The device's buffer where SDL plays (no sound server): an edit waits
    /// for the next one to be asked for.
    static constexpr double kDeviceBufferSeconds = 0.010;
    /// How much a sound server asks for at a time: the lead (LiveLead) is
    /// topped up in pieces this small, so it stays whole.
    static constexpr double kServerRequestSeconds = 0.005;
    /// How long a new tone waits for its peak before it is heard at a level
    /// that cannot clip (the sum of its ratios), the level then ramping to
    /// the file's: a long sound's peak takes longer to find.
    /// The first tone waits for its peak: the sound begins with the file's
    /// own samples, however long the search.
    static constexpr double kPeakWaitSeconds = 0.015;
    /// The rate the device opens at, or the sound's own when that is higher:
    /// the sound at other rates is converted to it (LiveSynth).
    static constexpr std::uint32_t kDeviceRate = 48000;
    /// The niceness of the peak search's threads (the sound's are at 0 or below).
    static constexpr int kSearchNiceness = 10;

    LivePlayer();
    ~LivePlayer();
    LivePlayer(const LivePlayer&) = delete;
    LivePlayer& operator=(const LivePlayer&) = delete;

    /// Opens the default device (at kDeviceRate or the tone's rate, the
    /// higher) and starts sounding the tone.
    bool Start(const LiveTone& tone, AudioOutput::Failure& failure);
    /// The tone to sound from now on (any thread but the audio's; one at a time).
    void Change(const LiveTone& tone);
    /// Fades the sound out and closes the device.
    void Stop();
    bool Playing() const { return device_ != 0 || server_ != nullptr; }
    /// Whether the sound server went away while playing.
    bool Lost() const;
    /// The same, with what to tell the user when it did.
    bool Lost(AudioOutput::Failure& failure) const;
    /// Waits until the sound server has gone away, at most within; whether it has.
    bool WaitUntilLost(std::chrono::milliseconds within);
    /// The lead kept at the sound server, and how often it has moved (0 with SDL).
    double LeadSeconds() const;
    std::uint64_t LeadMoves() const;

    /// What the audio thread has taken: the serial of the tone sounding and
    /// the device frame at which it took over; while playing.
    std::uint64_t AppliedSerial() const { return synth_ ? synth_->AppliedSerial() : 0; }
    std::uint64_t AppliedAtFrame() const { return synth_ ? synth_->AppliedAtFrame() : 0; }
    /// The same for the tone at its peak's level (a long sound's tone is
    /// heard first at a level that cannot clip, see kPeakWaitSeconds).
    std::uint64_t SettledSerial() const { return synth_ ? synth_->SettledSerial() : 0; }
    std::uint64_t SettledAtFrame() const { return synth_ ? synth_->SettledAtFrame() : 0; }
    /// Buffers the device or the server has asked for so far.
    std::uint64_t Requests() const { return requests_.load(std::memory_order_relaxed); }

    /// What the device's thread reads.
    struct Shared {
        LatestValue<LiveTone> tones;
        LiveSynth* synth = nullptr;
        std::atomic<std::uint64_t>* requests = nullptr;
        // A sound server's stream: what is written, and the lead kept there
        // (touched on the server's thread only, and by others under its lock).
        PulseContext* server = nullptr;
        std::unique_ptr<std::int16_t[]> scratch;
        std::size_t scratchFrames = 0;
        std::uint32_t rate = 0;
        LiveLead lead;
        bool raised = false;  // the server's thread runs at the sound's priority
    };

private:
    void Work();
    /// The tone with its peak; unset when a newer tone came meanwhile. Unless
    /// first, a tone whose peak takes long is handed over meanwhile without it.
    std::optional<LiveTone> WithPeak(LiveTone tone, bool first);
    bool NewerWaiting();
    /// Hands tone to the audio thread (from one thread at a time: the worker, then Stop).
    void Hand(const LiveTone& tone);
    void WaitForRequests(std::uint64_t count);
    /// Hands over silence and waits until its fade, and what the server holds after it, has played.
    void FadeOut();

    bool OpenServer(std::uint32_t rate);
    bool OpenDevice(std::uint32_t rate, AudioOutput::Failure& failure);

    std::unique_ptr<PulseContext> server_;  // while playing on a sound server
    const SdlAudio* sdl_ = nullptr;
    std::uint32_t device_ = 0;  // while playing through SDL
    double requestSeconds_ = kDeviceBufferSeconds;  // what one request covers at least
    std::unique_ptr<LiveSynth> synth_;
    std::unique_ptr<Shared> shared_;  // new for every start: nothing left over from the last
    std::atomic<std::uint64_t> requests_{0};

    // The newest tone asked for, between the caller and the worker.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<LiveTone> next_;
    bool quit_ = false;
    std::thread worker_;

    // Told by the server's thread when the server goes away.
    std::mutex lostMutex_;
    std::condition_variable lostWake_;

    // The worker's: the last peak found, and what it was found for; the last tone handed over.
    std::optional<LiveTone> peakFoundFor_;
    LiveTone handed_;
};
