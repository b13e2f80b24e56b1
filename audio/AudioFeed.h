// What the audio device plays: a WAVE file streamed through a few fixed
// blocks. A feeder thread reads the file ahead into empty blocks; the audio
// thread only copies from full ones. Memory stays the same whatever the
// length of the sound. Plain C++; the device itself is the media player's.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WaveSource.h"

class AudioFeed {
public:
    /// Bytes per block; with kBlocks of them, about a second of CD-quality
    /// sound is read ahead, so a busy disk does not make the sound stutter.
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    static constexpr std::size_t kBlocks = 4;

    /// endReached is called on the feeder thread each time the sound has ended
    /// (played to its end, or to where reading the file failed).
    explicit AudioFeed(std::function<void()> endReached);
    AudioFeed(const AudioFeed&) = delete;
    AudioFeed& operator=(const AudioFeed&) = delete;
    ~AudioFeed();

    /// Opens the file and has its first block read before returning. False
    /// with failure set when the file cannot be played.
    bool Open(const std::string& path, std::string& failure);
    const WaveFormat& Format() const { return source_.Format(); }

    /// The audio thread's work: bytes of sound into out, silence past the end.
    void Fill(std::uint8_t* out, std::size_t bytes) noexcept;
    /// Goes to position (bytes of sample data) and waits until the first
    /// block from there is read. Call while the device does not play.
    void Seek(std::uint32_t position);

    /// Bytes handed to the device so far.
    std::uint32_t Position() const;
    std::uint32_t Length() const { return source_.DataBytes(); }
    /// Whether the sound has ended: played to its end or to a read failure.
    bool Ended() const;

private:
    void Feed();
    bool NeedsReading() const;

    WaveSource source_;
    std::function<void()> endReached_;
    std::uint8_t silence_ = 0;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    std::array<std::vector<std::uint8_t>, kBlocks> blocks_;
    std::array<std::size_t, kBlocks> held_{};  // bytes in each block; 0 = empty
    std::size_t playBlock_ = 0;                // the block the device takes from
    std::size_t playOffset_ = 0;               // ... and where in it
    std::size_t fillBlock_ = 0;                // the block read into next
    std::uint32_t position_ = 0;               // bytes handed to the device
    std::uint32_t readPosition_ = 0;           // bytes read into blocks
    bool reading_ = false;                     // the feeder is reading into fillBlock_
    bool readFailed_ = false;                  // the sound ends where reading stopped
    bool ended_ = false;
    bool endReported_ = false;
    bool quit_ = false;
    std::thread feeder_;
};
