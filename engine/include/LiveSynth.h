// The live sound, sample by sample, on the audio thread: the rows of a
// LiveTone summed by the renderer's recurrence kernel, normalized and
// quantized as the file would be, handed out as 16-bit samples at the
// device's rate. A new tone is taken in at the next sample without a click:
// a tone whose frequency changed goes on from the phase it had, levels move
// along a 10 ms ramp, a row that starts or stops fades in or out, and a new
// sampling rate or depth is heard as the file at that rate and depth would
// sound (band-limited interpolation to the device's rate).
//
// While no edit has been made, the samples are the file's own: sample n of
// the live sound at the device's rate is sample n of the file. Everything the
// audio thread needs is allocated by the constructor; Apply and Render never
// allocate, lock or wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "LiveTone.h"

class LiveSynth {
public:
    /// Frames a second of the device the sound is handed to.
    explicit LiveSynth(std::uint32_t deviceRate);
    ~LiveSynth();
    LiveSynth(const LiveSynth&) = delete;
    LiveSynth& operator=(const LiveSynth&) = delete;

    /// The length of a level ramp and of a fade.
    static constexpr double kRampSeconds = 0.010;

    /// From the next sample on, sound tone (on the audio thread).
    void Apply(const LiveTone& tone) noexcept;
    /// The next frames at the device's rate.
    void Render(std::int16_t* out, std::size_t frames) noexcept;

    /// Nothing sounds and nothing is fading: what Render gives is silence.
    bool Silent() const noexcept { return silent_.load(std::memory_order_acquire); }
    /// The serial of the tone sounding (the last one applied).
    std::uint64_t AppliedSerial() const noexcept { return appliedSerial_.load(std::memory_order_acquire); }
    /// The frame of the device's sound at which that tone first took over
    /// (read after the serial, it is that tone's or a later one's).
    std::uint64_t AppliedAtFrame() const noexcept { return appliedAt_.load(std::memory_order_acquire); }
    /// The same for the last tone applied with its peak known: from there its
    /// level ramps to the file's.
    std::uint64_t SettledSerial() const noexcept { return settledSerial_.load(std::memory_order_acquire); }
    std::uint64_t SettledAtFrame() const noexcept { return settledAt_.load(std::memory_order_acquire); }
    std::uint32_t DeviceRate() const noexcept { return deviceRate_; }

    /// Everything the audio thread works on (LiveSynth.cpp).
    struct State;

private:
    std::uint32_t deviceRate_;
    std::uint64_t frames_ = 0;  ///< device frames rendered
    std::unique_ptr<State> state_;
    std::atomic<bool> silent_{true};
    std::atomic<std::uint64_t> appliedSerial_{0};
    std::atomic<std::uint64_t> appliedAt_{0};
    std::atomic<std::uint64_t> settledSerial_{0};
    std::atomic<std::uint64_t> settledAt_{0};
};
