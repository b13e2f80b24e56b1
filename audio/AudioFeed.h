// What the audio device plays: a WAVE file streamed through a fixed ring. A
// feeder thread reads the file ahead into the ring; the device's thread only
// copies out of it, without a lock, a system call or an allocation, so a busy
// machine can delay the feeder by most of the read-ahead without a gap in the
// sound. The device's thread never wakes the feeder (that would be a system
// call): the feeder looks again after a sleep bounded by a quarter of the
// read-ahead, and only while the device is taking sound. Memory stays the same
// whatever the length of the sound. Plain C++; the device itself is AudioOutput's.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ByteRing.h"
#include "WaveSource.h"

class AudioFeed {
public:
    /// Seconds of sound read ahead. A second outlasts any stall of a loaded
    /// desktop or a busy disk, and costs at most 192 kB (48 kHz, stereo, 16 bits).
    static constexpr double kReadAheadSeconds = 1.0;

    /// endReached is called on the feeder thread each time the sound has ended
    /// (played to its end, or to where reading the file failed).
    explicit AudioFeed(std::function<void()> endReached);
    AudioFeed(const AudioFeed&) = delete;
    AudioFeed& operator=(const AudioFeed&) = delete;
    ~AudioFeed();

    /// Opens the file and has its first part read before returning. False
    /// with failure set when the file cannot be played.
    bool Open(const std::string& path, std::string& failure);
    const WaveFormat& Format() const { return source_.Format(); }
    /// Bytes of sound the ring holds when full.
    std::size_t ReadAheadBytes() const { return ring_ ? ring_->Capacity() : 0; }

    /// The device's work: bytes of sound into out, silence where there are
    /// none (past the end, or when the feeder is late). Never waits.
    void Fill(std::uint8_t* out, std::size_t bytes) noexcept;
    /// For an output that queues the sound elsewhere (a sound server): up to
    /// bytes of sound into out, only what has been read (no silence for a
    /// late feeder); returns how many. The end is not told here, but by
    /// MarkPlayedOut once the queue has played. Never waits.
    std::size_t Take(std::uint8_t* out, std::size_t bytes) noexcept;
    /// Has the feeder look at the ring now, after Take has freed room in it
    /// (from a thread that may wake another).
    void Nudge() { changed_.notify_all(); }
    /// Whether every byte there is to play has been handed over (by Fill or Take).
    bool AllTaken() const noexcept;
    /// The sound has ended: everything Take gave has been played.
    void MarkPlayedOut();
    /// Goes to position (bytes of sample data) and waits until the first part
    /// from there is read. Only while the output does not read (Fill, Take).
    void Seek(std::uint32_t position);
    /// Tells the feeder whether the device is taking sound: it keeps the ring
    /// full only then, and otherwise sleeps until told.
    void SetPlaying(bool playing);

    /// Bytes handed to the device so far.
    std::uint32_t Position() const { return position_.load(std::memory_order_acquire); }
    std::uint32_t Length() const { return source_.DataBytes(); }
    /// Whether the sound has ended: played to its end or to a read failure.
    bool Ended() const { return ended_.load(std::memory_order_acquire); }
    /// How many times an SDL device has asked for sound (Fill); it asks for the next
    /// buffer once it has taken the one before.
    std::uint64_t Requests() const { return requests_.load(std::memory_order_relaxed); }

private:
    void Feed();
    void TopUp();
    std::chrono::nanoseconds NextLook() const;

    WaveSource source_;
    std::function<void()> endReached_;
    std::uint8_t silence_ = 0;
    std::unique_ptr<ByteRing> ring_;  // the read-ahead, allocated by Open
    double bytesPerSecond_ = 1.0;

    // Shared with the device's thread, which only touches these atomics and the ring.
    std::atomic<std::uint32_t> position_{0};  // bytes handed to the device
    std::atomic<bool> sourceDone_{false};     // everything there is to read is in the ring
    std::atomic<bool> ended_{false};          // the device was handed the last byte
    std::atomic<std::uint64_t> requests_{0};

    // Between the feeder and the threads that seek, pause and close.
    std::mutex mutex_;  // guards what follows; held by the feeder while it reads
    std::condition_variable changed_;
    std::uint32_t readPosition_ = 0;  // bytes of the file read into the ring
    bool playing_ = false;
    bool endReported_ = false;
    bool quit_ = false;
    std::thread feeder_;
};
