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
// After the drain, how often the stream's queue is looked at until the server
// has taken it all, and how long at most before the end is told anyway (a
// server whose clock stopped, say); then how long a sink may hold the last of it.
constexpr pa_usec_t kShortestLook = 2 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kLongestLook = 250 * PA_USEC_PER_MSEC;
constexpr int kMostLooks = 20;
constexpr pa_usec_t kLongestHold = 2 * PA_USEC_PER_SEC;

}  // namespace

std::unique_ptr<PulseOutput> PulseOutput::Connect(std::string& why)
{
    std::unique_ptr<PulseOutput> output(new PulseOutput());
    // A lost server wakes the writer, which then stops.
    output->server_ = PulseContext::Connect([raw = output.get()] { raw->wake_.notify_all(); }, why);
    if (output->server_ == nullptr) return nullptr;
    output->scratch_.reset(new std::uint8_t[kScratchBytes]);
    output->writer_ = std::thread([raw = output.get()] { raw->Write(); });
    return output;
}

PulseOutput::~PulseOutput()
{
    if (server_ == nullptr) return;
    Detach();
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    writer_.join();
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

    server_->Lock();
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    const bool ready = server_->Open(spec, attr, flags, Requested, this, why);
    server_->Unlock();
    if (!ready) return false;
    const std::lock_guard lock(mutex_);
    bytesPerSecond_ = std::uint64_t{format.rate} * frameBytes;
    feed_ = &feed;
    return true;
}

void PulseOutput::Detach()
{
    const std::lock_guard lock(mutex_);
    playing_.store(false, std::memory_order_release);
    uncorkPending_ = false;
    server_->Lock();
    CancelDrain();
    server_->Close();
    server_->Unlock();
    feed_ = nullptr;
}

void PulseOutput::CancelDrain()
{
    const PulseLibrary& pa = server_->Library();
    for (pa_operation** operation : {&draining_, &timing_}) {
        if (*operation == nullptr) continue;
        pa.operation_cancel(*operation);
        pa.operation_unref(*operation);
        *operation = nullptr;
    }
    server_->StopTimer(lookAgain_);
    lookAgain_ = nullptr;
}

void PulseOutput::SetPaused(bool paused)
{
    {
        const std::lock_guard lock(mutex_);
        server_->Lock();
        if (pa_stream* stream = server_->Stream()) {
            playing_.store(!paused, std::memory_order_release);
            // A play starts once the writer has queued what the feed holds
            // (Write): a server that does not wait for its prebuffer
            // (pipewire-pulse) would otherwise start on an empty queue, play
            // a quantum of silence and skip that much of the sound.
            uncorkPending_ = !paused;
            if (paused) server_->Send(server_->Library().stream_cork(stream, 1, nullptr, nullptr));
        }
        server_->Unlock();
    }
    wake_.notify_all();
}

void PulseOutput::Flush()
{
    const std::lock_guard lock(mutex_);
    server_->Lock();
    CancelDrain();
    if (pa_stream* stream = server_->Stream()) server_->Send(server_->Library().stream_flush(stream, nullptr, nullptr));
    server_->Unlock();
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
        const Pumped pumped = Pump();
        if (uncorkPending_) {
            uncorkPending_ = false;
            server_->Lock();
            if (pa_stream* stream = server_->Stream()) {
                server_->Send(server_->Library().stream_cork(stream, 0, nullptr, nullptr));
            }
            server_->Unlock();
        }
        switch (pumped) {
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
    const PulseLibrary& pa = server_->Library();
    Pumped pumped = Pumped::NoRoomOrData;
    server_->Lock();
    pa_stream* stream = server_->Stream();
    if (stream != nullptr && pa.stream_get_state(stream) == PA_STREAM_READY) {
        std::size_t room = pa.stream_writable_size(stream);
        if (room == static_cast<std::size_t>(-1)) room = 0;
        while (room > 0) {
            const std::size_t got = feed_->Take(scratch_.get(), std::min(room, kScratchBytes));
            if (got == 0) break;
            if (pa.stream_write(stream, scratch_.get(), got, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
            room -= got;
            pumped = Pumped::Some;
        }
        if (pumped == Pumped::Some) feed_->Nudge();
        if (feed_->AllTaken()) {
            // Played out, the sound has ended; the drain also starts a sound
            // shorter than what the stream waits for before it starts.
            if (draining_ == nullptr) draining_ = pa.stream_drain(stream, Drained, this);
            pumped = Pumped::Everything;
        }
    }
    server_->Unlock();
    return pumped;
}

void PulseOutput::Requested(pa_stream*, std::size_t, void* self)
{
    static_cast<PulseOutput*>(self)->wake_.notify_all();
}

// The callbacks below are called with the main loop's lock held, so the feed
// is still attached: what a stop or a close cancelled does not come here.

void PulseOutput::Drained(pa_stream*, int success, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (!success || output->feed_ == nullptr) return;
    // The server has mixed the last byte, but a sink that mixes ahead (a null
    // sink, whose monitor is what a recording hears) may not have played it,
    // and a stream closed now can lose it there. So the end also waits for
    // what the stream's timing says the sink still holds.
    output->looks_ = 0;
    output->AskWhetherPlayed();
}

void PulseOutput::AskWhetherPlayed()
{
    pa_stream* stream = server_->Stream();
    timing_ = stream != nullptr ? server_->Library().stream_update_timing_info(stream, TimingArrived, this) : nullptr;
    if (timing_ == nullptr) feed_->MarkPlayedOut();
}

void PulseOutput::TimingArrived(pa_stream* stream, int success, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    const PulseLibrary& pa = output->server_->Library();
    pa.operation_unref(output->timing_);
    output->timing_ = nullptr;
    const pa_timing_info* timing = success ? pa.stream_get_timing_info(stream) : nullptr;
    if (timing == nullptr || ++output->looks_ > kMostLooks) {
        output->feed_->MarkPlayedOut();
        return;
    }
    // Once the server has taken every byte, the sink's own hold is the last
    // wait; its clock stops at the end, so looking again would tell no more.
    const std::int64_t queued = std::max<std::int64_t>(timing->write_index - timing->read_index, 0);
    output->lastLook_ = queued == 0;
    const pa_usec_t left = output->DurationOf(static_cast<std::uint64_t>(queued)) + timing->sink_usec;
    if (output->lastLook_ && left == 0) {
        output->feed_->MarkPlayedOut();
        return;
    }
    const pa_usec_t wait =
        output->lastLook_ ? std::min(left, kLongestHold) : std::clamp(left, kShortestLook, kLongestLook);
    output->lookAgain_ = output->server_->StartTimer(wait, LookAgain, output);
    if (output->lookAgain_ == nullptr) output->feed_->MarkPlayedOut();
}

pa_usec_t PulseOutput::DurationOf(std::uint64_t bytes) const
{
    return bytes / bytesPerSecond_ * PA_USEC_PER_SEC + bytes % bytesPerSecond_ * PA_USEC_PER_SEC / bytesPerSecond_;
}

void PulseOutput::LookAgain(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    output->server_->StopTimer(output->lookAgain_);
    output->lookAgain_ = nullptr;
    if (output->lastLook_) {
        output->feed_->MarkPlayedOut();
    } else {
        output->AskWhetherPlayed();
    }
}
