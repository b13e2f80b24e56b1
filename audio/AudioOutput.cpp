#include "AudioOutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "PulseLibrary.h"
#include "PulseOutput.h"
#include "SdlAudio.h"

namespace {

// The audio thread's only work: copy from the playing feed's ring.
void SDLCALL FillAudio(void* userdata, Uint8* stream, int len)
{
    auto* slot = static_cast<AudioOutput::Slot*>(userdata);
    AudioFeed* feed = slot->feed.load(std::memory_order_acquire);
    if (feed != nullptr) {
        feed->Fill(stream, static_cast<std::size_t>(len));
    } else {
        std::memset(stream, slot->silence, static_cast<std::size_t>(len));
    }
}

bool SameFormat(const WaveFormat& a, const WaveFormat& b)
{
    return a.rate == b.rate && a.channels == b.channels && a.bits == b.bits;
}

}  // namespace

std::uint16_t AudioOutput::DeviceBufferFrames(std::uint32_t rate)
{
    // SDL counts frames in 16 bits; a rate that makes more of them plays in shorter buffers.
    const double frames = std::round(rate * kDeviceBufferSeconds);
    return static_cast<std::uint16_t>(std::clamp(frames, 64.0, 32768.0));
}

std::string AudioOutput::LibraryVersion(std::string& why)
{
    const SdlAudio* sdl = SdlAudio::Load(why);
    if (sdl == nullptr) return {};
    SDL_version version{};
    sdl->GetVersion(&version);
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    if (loader_.joinable()) loader_.join();
    Close();
    pulse_.reset();
    CloseDevice(retired_);
    CloseDevice(device_);
    if (audioStarted_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Preload()
{
    if (sdl_ != nullptr || loader_.joinable()) return;
    loader_ = std::thread([] {
        std::string ignored;  // Open asks again and tells it
        PulseLibrary::Load(ignored);
        SdlAudio::Load(ignored);
    });
}

bool AudioOutput::StartAudio(Failure& failure)
{
    if (sdl_ == nullptr) {
        std::string why;
        sdl_ = SdlAudio::Load(why);
        if (sdl_ == nullptr) {
            failure = {"音声出力を使えません。", why};
            return false;
        }
    }
    if (!audioStarted_) {
        if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = {"音声出力を使えません。", sdl_->GetError()};
            return false;
        }
        audioStarted_ = true;
    }
    return true;
}

bool AudioOutput::StartServer()
{
    if (!PulseContext::ServerWanted()) return false;
    // A server that went away is asked for again: it may be back.
    if (pulse_ != nullptr && pulse_->Lost()) pulse_.reset();
    if (pulse_ == nullptr) {
        std::string why;  // no server: SDL finds another output or says why not
        pulse_ = PulseOutput::Connect(why);
    }
    return pulse_ != nullptr;
}

bool AudioOutput::OpenDevice(const WaveFormat& format, Failure& failure)
{
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.rate);
    wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = DeviceBufferFrames(format.rate);
    wanted.callback = FillAudio;
    wanted.userdata = &slot_;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // callback always hands over the file's own bytes.
    const SDL_AudioDeviceID device = sdl_->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        failure = {"音声出力装置を開けませんでした。", sdl_->GetError()};
        return false;
    }
    // The device of the format before goes once this one plays (see retired_).
    CloseDevice(retired_);
    retired_ = device_;
    device_ = device;
    deviceFormat_ = format;
    bufferSeconds_ = static_cast<double>(obtained.samples) / std::max(obtained.freq, 1);
    return true;
}

void AudioOutput::CloseDevice(std::uint32_t& device)
{
    if (device == 0) return;
    sdl_->CloseAudioDevice(device);  // returns once its audio thread has stopped
    device = 0;
}

bool AudioOutput::Open(const std::string& path, std::function<void()> endReached, Failure& failure)
{
    Close();
    if (loader_.joinable()) loader_.join();
    const bool server = StartServer();
    if (!server && !StartAudio(failure)) return false;
    auto feed = std::make_unique<AudioFeed>(std::move(endReached));
    std::string unreadable;
    if (!feed->Open(path, unreadable)) {
        failure = {"再生するファイルを開けませんでした。", unreadable};
        return false;
    }
    if (server) {
        std::string why;
        if (!pulse_->Attach(*feed, why)) {
            failure = {"音声出力装置を開けませんでした。", why};
            return false;
        }
        feed_ = std::move(feed);
        return true;
    }
    if (device_ == 0 || !SameFormat(deviceFormat_, feed->Format())) {
        if (!OpenDevice(feed->Format(), failure)) return false;
    }
    // The device is paused (a new one starts so, Close paused the one before):
    // its thread does not read the slot now.
    slot_.silence = feed->Format().bits == 8 ? 0x80 : 0x00;  // the zero level of unsigned 8-bit samples
    slot_.feed.store(feed.get(), std::memory_order_release);
    feed_ = std::move(feed);
    return true;
}

void AudioOutput::Close()
{
    if (feed_ == nullptr) return;
    if (pulse_ != nullptr) {
        pulse_->Detach();
        feed_.reset();
        return;
    }
    // Once paused, the device's thread has left the feed and does not come back to it.
    SetPaused(true);
    slot_.feed.store(nullptr, std::memory_order_release);
    feed_.reset();
}

void AudioOutput::SetPaused(bool paused)
{
    if (feed_ == nullptr) return;
    // The feeder tops the ring up only while the output takes sound.
    if (!paused) feed_->SetPlaying(true);
    if (pulse_ != nullptr) {
        pulse_->SetPaused(paused);
    } else {
        sdl_->PauseAudioDevice(device_, paused ? 1 : 0);
    }
    if (paused) feed_->SetPlaying(false);
    // The sound has started: now the device of the format before may take its time to close.
    if (!paused) CloseDevice(retired_);
}

void AudioOutput::Rewind()
{
    if (feed_ == nullptr) return;
    SetPaused(true);
    // What the server holds of the sound so far must not play on after the stop.
    if (pulse_ != nullptr) pulse_->Flush();
    feed_->Seek(0);
}

bool AudioOutput::Lost() const
{
    return feed_ != nullptr && pulse_ != nullptr && pulse_->Lost();
}

AudioOutput::Failure AudioOutput::DeviceLost()
{
    Failure failure;
    failure = {"音声出力装置が使えなくなりました。", "サウンドサーバーとの接続が切れました"};
    return failure;
}

bool AudioOutput::Lost(Failure& failure) const
{
    if (!Lost()) return false;
    failure = DeviceLost();
    return true;
}

bool AudioOutput::Running() const
{
    if (pulse_ != nullptr) return feed_ != nullptr && pulse_->Running();
    return device_ != 0 && feed_ != nullptr && sdl_->GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

void AudioOutput::Drain()
{
    // A server's stream tells the end once it has played out (PulseOutput).
    if (pulse_ != nullptr || !Running()) return;
    // The device asks for its next buffer once it has passed on the one
    // before: two more requests after the end mean that the buffer with the
    // last sound, and one after it, have gone to the sound server. The
    // deadline covers a device that stalls.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + 8 * std::chrono::duration<double>(bufferSeconds_) + std::chrono::seconds(1);
    const std::uint64_t asked = feed_->Requests();
    while (feed_->Requests() < asked + 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
