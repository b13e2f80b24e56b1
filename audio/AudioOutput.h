// A WAVE file playing on the default audio device: straight to a PulseAudio
// or PipeWire server where one answers (PulseOutput, two seconds queued
// there), otherwise through SDL2 (ALSA alone, or SDL's disk driver when
// SDL_AUDIODRIVER names it), the device opened with the file's own format.
// Either way an AudioFeed streams the file. The window's media player and the
// command-line renderer both play through it; no toolkit in sight.
//
// The device outlives the files: closing a file only lets go of it, and the
// next file of the same format plays on the same device. SDL takes two
// buffers' time to close a device, which a play with new settings would
// otherwise wait for before its first sample.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AudioFeed.h"

struct SdlAudio;
class PulseOutput;

class AudioOutput {
public:
    /// The device's buffer, in time whatever the rate. A device that has been
    /// paused is handed its silence ahead of the sound, so a play or a resume
    /// is heard about a buffer and a quarter after the click (measured on
    /// PulseAudio: 60 to 80 ms with 50 ms buffers, under load too), and a new
    /// device now and then takes one buffer of silence before the first
    /// sound. Longer buffers would push that past 100 ms. A buffer is also
    /// what the server holds against a late audio thread: SDL 2.26 asks for the
    /// next one only when the server has taken the one before, leaving it a
    /// quarter of a buffer ahead of the sink; later SDL versions keep it full.
    static constexpr double kDeviceBufferSeconds = 0.050;
    /// Frames in a device buffer at rate.
    static std::uint16_t DeviceBufferFrames(std::uint32_t rate);
    /// The version of the SDL2 library that plays ("2.26.5"), loading it if
    /// need be; empty with why when it cannot be had.
    static std::string LibraryVersion(std::string& why);

    AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    /// Closes the device, and stops SDL's audio once for the start this output made.
    ~AudioOutput();

    /// What went wrong: a Japanese sentence for the user and the device
    /// layer's own words (empty when it gave none).
    struct Failure {
        std::string what;
        std::string detail;
    };

    /// Loads SDL2 on a thread of its own, so that the first Open does not wait
    /// for the fifty libraries it brings (tens of milliseconds). Starts
    /// nothing: a missing SDL2 is told by Open, as it would be without this.
    void Preload();

    /// Closes what is open, then opens path for the default device, paused.
    /// endReached is called on the feeder thread whenever the sound has ended.
    bool Open(const std::string& path, std::function<void()> endReached, Failure& failure);
    /// Lets go of the open file once the device has stopped taking from it;
    /// the device stays, paused, for the next file.
    void Close();
    bool IsOpen() const { return feed_ != nullptr; }

    /// Starts or stops asking the feed for sound.
    void SetPaused(bool paused);
    /// Stops and goes back to the beginning: nothing queued plays on.
    void Rewind();
    /// Whether the sound server went away, or the device was lost, while open.
    bool Lost() const;
    /// The same, with what to tell the user when it did.
    bool Lost(Failure& failure) const;
    /// What to tell the user of a sound server or device lost while playing.
    static Failure DeviceLost();
    /// Whether the device is asking for sound.
    bool Running() const;
    /// After the end: waits until the device has passed on the last buffer of
    /// sound (closing the device then lets the server play it out).
    void Drain();
    /// The open file's feed; only while open.
    AudioFeed& Feed() { return *feed_; }
    const AudioFeed& Feed() const { return *feed_; }

    /// What the device's thread reads: the feed playing, if any. It changes
    /// only while the device is paused.
    struct Slot {
        std::atomic<AudioFeed*> feed{nullptr};
        std::uint8_t silence = 0;
    };

private:
    bool StartAudio(Failure& failure);
    bool OpenDevice(const WaveFormat& format, Failure& failure);
    void CloseDevice(std::uint32_t& device);

    bool StartServer();

    std::unique_ptr<PulseOutput> pulse_;  // while a server answers; SDL plays otherwise
    const SdlAudio* sdl_ = nullptr;  // loaded by the first Open
    std::thread loader_;             // Preload's; joined before SDL is used here
    std::unique_ptr<AudioFeed> feed_;
    Slot slot_;
    std::uint32_t device_ = 0;   // SDL_AudioDeviceID; 0 when none is open
    WaveFormat deviceFormat_;    // what the device was opened for
    double bufferSeconds_ = 0.0;  // of the open device, as obtained
    // A device of another format, left to close once the new one plays: its
    // closing takes two of its buffers, which the click that starts the new
    // sound should not wait for.
    std::uint32_t retired_ = 0;
    // SDL counts the starts of its audio: each output that started it stops it
    // once, so that one output going does not stop the sound of another.
    bool audioStarted_ = false;
};
