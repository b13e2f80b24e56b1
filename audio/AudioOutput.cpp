#include "AudioOutput.h"

#include <SDL.h>

namespace {

// Frames per device buffer: about 23 ms at 44.1 kHz, short enough that stop
// and pause are heard at once.
constexpr Uint16 kBufferFrames = 1024;

// The audio thread's only work: copy from the feed's prepared blocks.
void SDLCALL FillAudio(void* userdata, Uint8* stream, int len)
{
    static_cast<AudioFeed*>(userdata)->Fill(stream, static_cast<std::size_t>(len));
}

std::string DeviceText() { return SDL_GetError(); }

}  // namespace

AudioOutput::~AudioOutput()
{
    Close();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open(const std::string& path, std::function<void()> endReached, Failure& failure)
{
    Close();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = {"音声出力を使えません。", DeviceText()};
            return false;
        }
        audioStarted_ = true;
    }
    auto feed = std::make_unique<AudioFeed>(std::move(endReached));
    std::string unreadable;
    if (!feed->Open(path, unreadable)) {
        failure = {"再生するファイルを開けませんでした。", unreadable};
        return false;
    }
    const WaveFormat& format = feed->Format();
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.rate);
    wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kBufferFrames;
    wanted.callback = FillAudio;
    wanted.userdata = feed.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // callback always hands over the file's own bytes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        failure = {"音声出力装置を開けませんでした。", DeviceText()};
        return false;
    }
    feed_ = std::move(feed);
    return true;
}

void AudioOutput::Close()
{
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // returns once the audio thread has stopped
    device_ = 0;
    feed_.reset();
}

void AudioOutput::SetPaused(bool paused)
{
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

bool AudioOutput::Running() const { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING; }
