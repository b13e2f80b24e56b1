// A WAVE file playing on the default audio device through SDL2: the device
// opened with the file's own format, the sound streamed to it by an AudioFeed.
// The window's media player and the command-line renderer both play through
// it; no toolkit in sight.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AudioFeed.h"

struct SdlAudio;

class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    /// Closes the device, and stops SDL's audio if this output started it.
    ~AudioOutput();

    /// What went wrong: a Japanese sentence for the user and the device
    /// layer's own words (empty when it gave none).
    struct Failure {
        std::string what;
        std::string detail;
    };

    /// Closes what is open, then opens path on the default device, paused.
    /// endReached is called on the feeder thread whenever the sound has ended.
    bool Open(const std::string& path, std::function<void()> endReached, Failure& failure);
    /// Closes the device, waiting until its audio thread has stopped.
    void Close();
    bool IsOpen() const { return device_ != 0; }

    /// Starts or stops asking the feed for sound.
    void SetPaused(bool paused);
    /// Whether the device is asking for sound.
    bool Running() const;
    /// The open file's feed; only while open.
    AudioFeed& Feed() { return *feed_; }
    const AudioFeed& Feed() const { return *feed_; }

private:
    const SdlAudio* sdl_ = nullptr;  // loaded by the first Open
    std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 when nothing is open
    std::unique_ptr<AudioFeed> feed_;
    bool audioStarted_ = false;  // this output started SDL's audio and stops it when destroyed
};
