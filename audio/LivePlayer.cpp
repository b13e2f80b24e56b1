#include "LivePlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <sys/resource.h>

#include "PulseLibrary.h"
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

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The buffer attributes of a lead: the server keeps lead seconds queued,
// asks for more in pieces of kServerRequestSeconds, and gives the sink
// (tlength - 2 minreq) / 2 of the lead (ADJUST_LATENCY).
pa_buffer_attr LeadAttributes(double lead, std::uint32_t rate)
{
    const auto bytesOf = [rate](double seconds) {
        return static_cast<std::uint32_t>(std::lround(seconds * rate)) * static_cast<std::uint32_t>(sizeof(std::int16_t));
    };
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytesOf(lead);
    attr.minreq = bytesOf(LivePlayer::kServerRequestSeconds);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return attr;
}

// The server's thread, when it asks for bytes: take the newest tone, if any,
// and synthesize what was asked, into memory allocated at the start. The
// first time it gives itself the priority SDL gives its audio thread.
void WriteLive(pa_stream* stream, std::size_t bytes, void* userdata)
{
    auto* shared = static_cast<LivePlayer::Shared*>(userdata);
    if (!shared->raised) {
        shared->raised = true;
        ::setpriority(PRIO_PROCESS, 0, -20);  // this thread alone on Linux; refused without the right, and fine
    }
    const PulseLibrary& pa = shared->server->Library();
    // Timed before the writing, which it should not count.
    const bool late = shared->lead.Asked(Now());
    for (std::size_t frames = bytes / 2; frames > 0;) {
        const std::size_t count = std::min(frames, shared->scratchFrames);
        if (const LiveTone* tone = shared->tones.Take()) shared->synth->Apply(*tone);
        shared->synth->Render(shared->scratch.get(), count);
        if (pa.stream_write(stream, shared->scratch.get(), count * 2, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
        frames -= count;
    }
    shared->requests->fetch_add(1, std::memory_order_relaxed);
    if (shared->lead.Wrote(Now()) || late) {
        const pa_buffer_attr attr = LeadAttributes(shared->lead.Seconds(), shared->rate);
        shared->server->Send(pa.stream_set_buffer_attr(stream, &attr, nullptr, nullptr));
    }
}

// The server ran dry: the machine held the sound up longer than the lead.
void RanDry(pa_stream* stream, void* userdata)
{
    auto* shared = static_cast<LivePlayer::Shared*>(userdata);
    if (!shared->lead.RanDry(Now())) return;
    const pa_buffer_attr attr = LeadAttributes(shared->lead.Seconds(), shared->rate);
    shared->server->Send(shared->server->Library().stream_set_buffer_attr(stream, &attr, nullptr, nullptr));
}

}  // namespace

LivePlayer::LivePlayer() = default;

LivePlayer::~LivePlayer() { Stop(); }

bool LivePlayer::Start(const LiveTone& tone, AudioOutput::Failure& failure)
{
    Stop();
    // The device keeps its rate for as long as the sound lasts, whatever rate
    // the rows take later: one that carries every rate the window offers, so
    // that a change to a higher rate loses nothing above the first one's half.
    const std::uint32_t deviceRate = std::max(kDeviceRate, tone.rate);
    synth_ = std::make_unique<LiveSynth>(deviceRate);
    shared_ = std::make_unique<Shared>();
    shared_->synth = synth_.get();
    shared_->requests = &requests_;
    if (!OpenServer(deviceRate) && !OpenDevice(deviceRate, failure)) {
        synth_.reset();
        shared_.reset();
        return false;
    }
    quit_ = false;
    next_ = tone;
    handed_ = tone;
    worker_ = std::thread([this] { Work(); });
    // Silence until the first tone is handed over with its peak.
    if (server_ != nullptr) {
        server_->Lock();
        server_->Send(server_->Library().stream_cork(server_->Stream(), 0, nullptr, nullptr));
        server_->Unlock();
    } else {
        sdl_->PauseAudioDevice(device_, 0);
    }
    return true;
}

bool LivePlayer::OpenServer(std::uint32_t rate)
{
    if (!PulseContext::ServerWanted()) return false;
    std::string why;  // no server: SDL finds another output or says why not
    server_ = PulseContext::Connect(
        [this] {
            // Through the mutex: a waiter between its look and its wait still hears it.
            { const std::lock_guard lock(lostMutex_); }
            lostWake_.notify_all();
        },
        why);
    if (server_ == nullptr) return false;
    shared_->server = server_.get();
    shared_->rate = rate;
    shared_->scratchFrames = static_cast<std::size_t>(std::ceil(LiveLead::kMostSeconds * rate)) + 1;
    shared_->scratch.reset(new std::int16_t[shared_->scratchFrames]);
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = rate;
    spec.channels = 1;
    const pa_buffer_attr attr = LeadAttributes(shared_->lead.Seconds(), rate);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    server_->Lock();
    const bool open = server_->Open(spec, attr, flags, WriteLive, shared_.get(), why);
    if (open) server_->Library().stream_set_underflow_callback(server_->Stream(), RanDry, shared_.get());
    server_->Unlock();
    if (!open) {
        server_.reset();
        return false;
    }
    requestSeconds_ = kServerRequestSeconds;
    return true;
}

bool LivePlayer::OpenDevice(std::uint32_t rate, AudioOutput::Failure& failure)
{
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
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(std::clamp(std::round(rate * kDeviceBufferSeconds), 64.0, 8192.0));
    wanted.callback = FillLive;
    wanted.userdata = shared_.get();
    SDL_AudioSpec obtained{};
    device_ = sdl_->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        failure = {"音声出力装置を開けませんでした。", sdl_->GetError()};
        sdl_->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    requestSeconds_ = kDeviceBufferSeconds;
    return true;
}

void LivePlayer::Change(const LiveTone& tone)
{
    if (!Playing()) return;
    {
        const std::lock_guard lock(mutex_);
        next_ = tone;
    }
    wake_.notify_one();
}

void LivePlayer::FadeOut()
{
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
    const double held = server_ != nullptr ? LeadSeconds() : LiveLead::kStartSeconds;
    WaitForRequests(Requests() + static_cast<std::uint64_t>(std::ceil(held / requestSeconds_)) + 2);
}

void LivePlayer::Stop()
{
    if (!Playing()) return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        next_.reset();
    }
    wake_.notify_one();
    worker_.join();
    // A server that went away takes no fade: nothing to wait for.
    if (!Lost()) FadeOut();
    if (server_ != nullptr) {
        server_.reset();  // the stream closes with the connection
    } else {
        sdl_->CloseAudioDevice(device_);  // returns once its thread has stopped
        device_ = 0;
        sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    }
    synth_.reset();
    shared_.reset();
    peakFoundFor_.reset();
}

bool LivePlayer::Lost() const { return server_ != nullptr && server_->Lost(); }

bool LivePlayer::Lost(AudioOutput::Failure& failure) const
{
    if (!Lost()) return false;
    failure = AudioOutput::DeviceLost();
    return true;
}

bool LivePlayer::WaitUntilLost(std::chrono::milliseconds within)
{
    std::unique_lock lock(lostMutex_);
    return lostWake_.wait_for(lock, within, [this] { return Lost(); });
}

double LivePlayer::LeadSeconds() const
{
    if (server_ == nullptr) return 0.0;
    server_->Lock();
    const double seconds = shared_->lead.Seconds();
    server_->Unlock();
    return seconds;
}

std::uint64_t LivePlayer::LeadMoves() const
{
    if (server_ == nullptr) return 0;
    server_->Lock();
    const std::uint64_t moves = shared_->lead.Moves();
    server_->Unlock();
    return moves;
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
    // The peak search runs on every core, and the threads it starts inherit
    // this thread's priority. Below the sound's own threads and the server's,
    // a long search slows down instead of starving the sound on a machine
    // with few cores; the sound never waits for it anyway.
    ::setpriority(PRIO_PROCESS, 0, kSearchNiceness);  // this thread alone on Linux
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
