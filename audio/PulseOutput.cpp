#include "PulseOutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "AudioFeed.h"
#include "PulseLibrary.h"

namespace {

using namespace std::chrono_literals;

// What one write hands over at most: the writer loops while the server has room.
constexpr std::size_t kScratchBytes = 64 * 1024;
// Sound the stream wants before it starts, and again after running dry: a
// tenth of the sink's own hold would do, and this is still no delay a person hears.
constexpr double kStartSeconds = 0.050;
// How long the writer sleeps when the server has room but the feed has no
// bytes yet (its reader is late): a fraction of what the server holds.
constexpr auto kFeedLook = 10ms;

std::string Why(const PulseLibrary& pa, pa_context* context)
{
    return pa.strerror(pa.context_errno(context));
}

}  // namespace

PulseOutput::PulseOutput(const PulseLibrary& pa) : pa_(pa), scratch_(new std::uint8_t[kScratchBytes]) {}

std::unique_ptr<PulseOutput> PulseOutput::Connect(std::string& why)
{
    const PulseLibrary* pa = PulseLibrary::Load(why);
    if (pa == nullptr) return nullptr;
    std::unique_ptr<PulseOutput> output(new PulseOutput(*pa));
    output->mainloop_ = pa->threaded_mainloop_new();
    if (output->mainloop_ == nullptr) {
        why = "pa_threaded_mainloop_new";
        return nullptr;
    }
    output->context_ = pa->context_new(pa->threaded_mainloop_get_api(output->mainloop_), "kalvo");
    if (output->context_ == nullptr) {
        why = "pa_context_new";
        return nullptr;
    }
    pa->context_set_state_callback(output->context_, ContextChanged, output.get());
    if (pa->context_connect(output->context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        why = Why(*pa, output->context_);
        return nullptr;
    }
    if (pa->threaded_mainloop_start(output->mainloop_) < 0) {
        why = "pa_threaded_mainloop_start";
        return nullptr;
    }
    pa->threaded_mainloop_lock(output->mainloop_);
    pa_context_state_t state;
    while ((state = pa->context_get_state(output->context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
        pa->threaded_mainloop_wait(output->mainloop_);
    }
    if (state != PA_CONTEXT_READY) why = Why(*pa, output->context_);
    pa->threaded_mainloop_unlock(output->mainloop_);
    if (state != PA_CONTEXT_READY) return nullptr;
    output->writer_ = std::thread([raw = output.get()] { raw->Write(); });
    return output;
}

PulseOutput::~PulseOutput()
{
    Detach();
    if (writer_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        writer_.join();
    }
    if (mainloop_ != nullptr) pa_.threaded_mainloop_stop(mainloop_);
    if (context_ != nullptr) {
        pa_.context_set_state_callback(context_, nullptr, nullptr);
        pa_.context_disconnect(context_);
        pa_.context_unref(context_);
    }
    if (mainloop_ != nullptr) pa_.threaded_mainloop_free(mainloop_);
}

bool PulseOutput::Attach(AudioFeed& feed, std::string& why)
{
    Detach();
    const auto& format = feed.Format();
    pa_sample_spec spec{};
    spec.format = format.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = format.rate;
    spec.channels = static_cast<std::uint8_t>(format.channels);
    const std::uint32_t frameBytes = format.channels * (format.bits / 8u);
    const auto bytesOf = [&](double seconds) {
        return static_cast<std::uint32_t>(std::lround(seconds * format.rate)) * frameBytes;
    };
    // The server keeps its queue between tlength - minreq and tlength, and
    // gives the sink (tlength - 2 minreq) / 2 of it when asked to fit the
    // latency to the queue: so minreq is what leaves the sink kSinkSeconds.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytesOf(kQueueSeconds);
    attr.minreq = attr.tlength / 2 - bytesOf(kSinkSeconds);
    attr.prebuf = bytesOf(kStartSeconds);
    attr.fragsize = static_cast<std::uint32_t>(-1);

    pa_.threaded_mainloop_lock(mainloop_);
    bool ready = false;
    if (pa_.context_get_state(context_) != PA_CONTEXT_READY) {
        why = Why(pa_, context_);
    } else if ((stream_ = pa_.stream_new(context_, "kalvo", &spec, nullptr)) == nullptr) {
        why = Why(pa_, context_);
    } else {
        pa_.stream_set_state_callback(stream_, StreamChanged, this);
        pa_.stream_set_write_callback(stream_, Requested, this);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_.stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            why = Why(pa_, context_);
        } else {
            pa_stream_state_t state;
            while ((state = pa_.stream_get_state(stream_)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state)) {
                pa_.threaded_mainloop_wait(mainloop_);
            }
            ready = state == PA_STREAM_READY;
            if (!ready) why = Why(pa_, context_);
        }
    }
    if (!ready) DropStream();
    pa_.threaded_mainloop_unlock(mainloop_);
    if (!ready) return false;
    const std::lock_guard lock(mutex_);
    feed_ = &feed;
    lost_.store(false, std::memory_order_release);
    return true;
}

void PulseOutput::Detach()
{
    if (mainloop_ == nullptr) return;  // a Connect that failed at its first step
    const std::lock_guard lock(mutex_);
    playing_.store(false, std::memory_order_release);
    pa_.threaded_mainloop_lock(mainloop_);
    CancelDrain();
    DropStream();
    pa_.threaded_mainloop_unlock(mainloop_);
    feed_ = nullptr;
}

void PulseOutput::DropStream()
{
    if (stream_ == nullptr) return;
    // Quiet first: a disconnect of our own is no lost server.
    pa_.stream_set_state_callback(stream_, nullptr, nullptr);
    pa_.stream_set_write_callback(stream_, nullptr, nullptr);
    pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
    stream_ = nullptr;
}

void PulseOutput::CancelDrain()
{
    if (draining_ == nullptr) return;
    pa_.operation_cancel(draining_);
    pa_.operation_unref(draining_);
    draining_ = nullptr;
}

void PulseOutput::SetPaused(bool paused)
{
    {
        const std::lock_guard lock(mutex_);
        if (stream_ == nullptr) return;
        playing_.store(!paused, std::memory_order_release);
        pa_.threaded_mainloop_lock(mainloop_);
        // Not waited for: the server takes the stream's commands in order.
        if (pa_operation* cork = pa_.stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr)) pa_.operation_unref(cork);
        pa_.threaded_mainloop_unlock(mainloop_);
    }
    wake_.notify_all();
}

void PulseOutput::Flush()
{
    const std::lock_guard lock(mutex_);
    if (stream_ == nullptr) return;
    pa_.threaded_mainloop_lock(mainloop_);
    CancelDrain();
    if (pa_operation* flush = pa_.stream_flush(stream_, nullptr, nullptr)) pa_.operation_unref(flush);
    pa_.threaded_mainloop_unlock(mainloop_);
}

bool PulseOutput::Running() const
{
    return playing_.load(std::memory_order_acquire) && !Lost();
}

void PulseOutput::Write()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!playing_.load(std::memory_order_relaxed) || feed_ == nullptr || Lost()) {
            wake_.wait(lock);
            continue;
        }
        switch (Pump()) {
        case Pumped::Some:
            break;
        case Pumped::NoRoomOrData:
            // The server's next request wakes this at once; a late feed is looked at again soon.
            wake_.wait_for(lock, kFeedLook);
            break;
        case Pumped::Everything:
            wake_.wait(lock);
            break;
        }
    }
}

PulseOutput::Pumped PulseOutput::Pump()
{
    Pumped pumped = Pumped::NoRoomOrData;
    pa_.threaded_mainloop_lock(mainloop_);
    if (stream_ != nullptr && pa_.stream_get_state(stream_) == PA_STREAM_READY) {
        std::size_t room = pa_.stream_writable_size(stream_);
        if (room == static_cast<std::size_t>(-1)) room = 0;
        while (room > 0) {
            const std::size_t got = feed_->Take(scratch_.get(), std::min(room, kScratchBytes));
            if (got == 0) break;
            if (pa_.stream_write(stream_, scratch_.get(), got, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                lost_.store(true, std::memory_order_release);
                break;
            }
            room -= got;
            pumped = Pumped::Some;
        }
        if (pumped == Pumped::Some) feed_->Nudge();
        if (feed_->AllTaken()) {
            // Played out, the sound has ended; the drain also starts a sound
            // shorter than what the stream waits for before it starts.
            if (draining_ == nullptr) draining_ = pa_.stream_drain(stream_, Drained, this);
            pumped = Pumped::Everything;
        }
    }
    pa_.threaded_mainloop_unlock(mainloop_);
    return pumped;
}

void PulseOutput::ContextChanged(pa_context* context, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    const pa_context_state_t state = output->pa_.context_get_state(context);
    output->Changed(state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED);
}

void PulseOutput::StreamChanged(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    const pa_stream_state_t state = output->pa_.stream_get_state(stream);
    output->Changed(state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED);
}

void PulseOutput::Changed(bool gone)
{
    // Whoever waits for a state (Connect, Attach) looks again; a server or
    // stream gone wakes the writer, which then stops.
    if (gone) {
        lost_.store(true, std::memory_order_release);
        wake_.notify_all();
    }
    pa_.threaded_mainloop_signal(mainloop_, 0);
}

void PulseOutput::Requested(pa_stream*, std::size_t, void* self)
{
    static_cast<PulseOutput*>(self)->wake_.notify_all();
}

void PulseOutput::Drained(pa_stream*, int success, void* self)
{
    // Called with the mainloop's lock held, so the feed is still attached;
    // a drain cancelled by a stop or a close does not come here.
    auto* output = static_cast<PulseOutput*>(self);
    if (success && output->feed_ != nullptr) output->feed_->MarkPlayedOut();
}
