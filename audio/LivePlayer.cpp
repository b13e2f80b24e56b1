#include "LivePlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "SdlAudio.h"

namespace {

// The audio thread's work: take the newest tone, if any, and synthesize.
void SDLCALL FillLive(void* userdata, Uint8* stream, int len)
{
    auto* shared = static_cast<LivePlayer::Shared*>(userdata);
    if (const LiveTone* tone = shared->tones.Take()) shared->synth->Apply(*tone);
    shared->synth->Render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 2);
    shared->requests->fetch_add(1, std::memory_order_relaxed);
}

// The peak depends on the rows, the rate and the duration, not on the amplitude or the depth.
bool SamePeak(const LiveTone& a, const LiveTone& b)
{
    return a.rate == b.rate && a.duration == b.duration && a.rows == b.rows;
}

// Opens the device, asking a PulseAudio server (or PipeWire's) to hold
// kServerTargetSeconds of sound ahead of the speaker. SDL 2.26 asks it to hold
// one device buffer only, and asks for the next buffer when the server has a
// quarter of one left: with buffers short enough for an edit to be heard at
// once, a few milliseconds' delay of the audio thread on a busy machine would
// be a gap. The client library reads this variable when the stream connects,
// during the open; a user's own setting is left alone, and other streams never
// see it.
SDL_AudioDeviceID OpenWithServerTarget(const SdlAudio& sdl, const SDL_AudioSpec& wanted, SDL_AudioSpec& obtained)
{
    static constexpr const char* kVariable = "PULSE_LATENCY_MSEC";
    const bool ours = std::getenv(kVariable) == nullptr;
    if (ours) {
        const auto milliseconds = static_cast<int>(std::lround(LivePlayer::kServerTargetSeconds * 1000.0));
        ::setenv(kVariable, std::to_string(milliseconds).c_str(), 1);
    }
    const SDL_AudioDeviceID device = sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (ours) ::unsetenv(kVariable);
    return device;
}

}  // namespace

LivePlayer::LivePlayer() = default;

LivePlayer::~LivePlayer() { Stop(); }

bool LivePlayer::Start(const LiveTone& tone, AudioOutput::Failure& failure)
{
    Stop();
    std::string why;
    sdl_ = SdlAudio::Load(why);
    if (sdl_ == nullptr) {
        failure = {"音声出力を使えません。", why};
        return false;
    }
    if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failure = {"音声出力を使えません。", sdl_->GetError()};
        return false;
    }
    synth_ = std::make_unique<LiveSynth>(tone.rate);
    shared_ = std::make_unique<Shared>();
    shared_->synth = synth_.get();
    shared_->requests = &requests_;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(tone.rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(std::clamp(std::round(tone.rate * kDeviceBufferSeconds), 64.0, 8192.0));
    wanted.callback = FillLive;
    wanted.userdata = shared_.get();
    SDL_AudioSpec obtained{};
    device_ = OpenWithServerTarget(*sdl_, wanted, obtained);
    if (device_ == 0) {
        failure = {"音声出力装置を開けませんでした。", sdl_->GetError()};
        synth_.reset();
        shared_.reset();
        sdl_->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    quit_ = false;
    next_ = tone;
    handed_ = tone;
    worker_ = std::thread([this] { Work(); });
    // Silence until the first tone is handed over with its peak.
    sdl_->PauseAudioDevice(device_, 0);
    return true;
}

void LivePlayer::Change(const LiveTone& tone)
{
    if (device_ == 0) return;
    {
        const std::lock_guard lock(mutex_);
        next_ = tone;
    }
    wake_.notify_one();
}

void LivePlayer::Stop()
{
    if (device_ == 0) return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        next_.reset();
    }
    wake_.notify_one();
    worker_.join();
    // This thread hands over now: every row fades out, then the buffers
    // with the fade go to the server before the device closes.
    LiveTone silence = handed_;
    for (LiveRow& row : silence.rows) row.ratio = 0.0;
    silence.peak = 0.0;
    Hand(silence);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    const std::uint64_t asked = Requests();
    while ((Requests() < asked + 1 || !synth_->Silent()) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The fade's last buffer is followed by silence longer than what the
    // server holds: closing then cuts nothing that sounds.
    WaitForRequests(Requests() + static_cast<std::uint64_t>(std::ceil(kServerTargetSeconds / kDeviceBufferSeconds)) + 2);
    sdl_->CloseAudioDevice(device_);  // returns once its thread has stopped
    device_ = 0;
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    synth_.reset();
    shared_.reset();
    peakFoundFor_.reset();
}

void LivePlayer::WaitForRequests(std::uint64_t count)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (Requests() < count && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void LivePlayer::Hand(const LiveTone& tone)
{
    handed_ = tone;
    shared_->tones.Write(tone);
}

bool LivePlayer::NewerWaiting()
{
    const std::lock_guard lock(mutex_);
    return next_.has_value() || quit_;
}

std::optional<LiveTone> LivePlayer::WithPeak(LiveTone tone, bool first)
{
    if (peakFoundFor_ && SamePeak(*peakFoundFor_, tone)) {
        tone.peak = peakFoundFor_->peak;
        return tone;
    }
    using Clock = std::chrono::steady_clock;
    const auto provisionalAt = Clock::now() + std::chrono::duration<double>(kPeakWaitSeconds);
    bool handedOver = false;
    double peak = 0.0;
    // Searched on this thread, cancelled by a newer tone; a long search lets
    // the tone be heard meanwhile at a level that cannot clip.
    const int found = SumPeakOf(tone, peak, [&](double) {
        if (NewerWaiting()) return false;
        if (!first && !handedOver && Clock::now() >= provisionalAt) {
            LiveTone provisional = tone;
            provisional.peak = -1.0;
            Hand(provisional);
            handedOver = true;
        }
        return true;
    });
    if (found == SynSine::kCanceled) return std::nullopt;
    // A set the render would refuse has no file to match: heard at the level that cannot clip.
    tone.peak = found == 0 ? peak : -1.0;
    peakFoundFor_ = tone;
    return tone;
}

void LivePlayer::Work()
{
    bool sounding = false;  // a tone has been handed over
    for (;;) {
        LiveTone tone;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || next_.has_value(); });
            if (quit_) return;
            tone = *next_;
            next_.reset();
        }
        if (const std::optional<LiveTone> ready = WithPeak(tone, !sounding)) {
            Hand(*ready);
            sounding = true;
        }
    }
}
