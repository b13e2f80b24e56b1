#include "AudioOutput.h"

#include "SdlAudio.h"

namespace {

// Frames per device buffer: about 23 ms at 44.1 kHz, short enough that stop
// and pause are heard at once.
constexpr Uint16 kBufferFrames = 1024;

// The audio thread's only work: copy from the feed's prepared blocks.
void SDLCALL FillAudio(void* userdata, Uint8* stream, int len)
{
    static_cast<AudioFeed*>(userdata)->Fill(stream, static_cast<std::size_t>(len));
}

}  // namespace

AudioOutput::~AudioOutput()
{
    Close();
    if (audioStarted_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open(const std::string& path, std::function<void()> endReached, Failure& failure)
{
    Close();
    if (sdl_ == nullptr) {
        std::string why;
        sdl_ = SdlAudio::Load(why);
        if (sdl_ == nullptr) {
            failure = {"音声出力を使えません。", why};
            return false;
        }
    }
    if (sdl_->WasInit(SDL_INIT_AUDIO) == 0) {
        if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = {"音声出力を使えません。", sdl_->GetError()};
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
    device_ = sdl_->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        failure = {"音声出力装置を開けませんでした。", sdl_->GetError()};
        return false;
    }
    feed_ = std::move(feed);
    return true;
}

void AudioOutput::Close()
{
    if (device_ == 0) return;
    sdl_->CloseAudioDevice(device_);  // returns once the audio thread has stopped
    device_ = 0;
    feed_.reset();
}

void AudioOutput::SetPaused(bool paused)
{
    if (device_ != 0) sdl_->PauseAudioDevice(device_, paused ? 1 : 0);
}

bool AudioOutput::Running() const
{
    return device_ != 0 && sdl_->GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}
