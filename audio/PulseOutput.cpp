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
    feed_ = &feed;
    return true;
}

void PulseOutput::Detach()
{
    const std::lock_guard lock(mutex_);
    playing_.store(false, std::memory_order_release);
    server_->Lock();
    CancelDrain();
    server_->Close();
    server_->Unlock();
    feed_ = nullptr;
}

void PulseOutput::CancelDrain()
{
    if (draining_ == nullptr) return;
    server_->Library().operation_cancel(draining_);
    server_->Library().operation_unref(draining_);
    draining_ = nullptr;
}

void PulseOutput::SetPaused(bool paused)
{
    {
        const std::lock_guard lock(mutex_);
        server_->Lock();
        if (pa_stream* stream = server_->Stream()) {
            playing_.store(!paused, std::memory_order_release);
            server_->Send(server_->Library().stream_cork(stream, paused ? 1 : 0, nullptr, nullptr));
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

void PulseOutput::Drained(pa_stream*, int success, void* self)
{
    // Called with the mainloop's lock held, so the feed is still attached;
    // a drain cancelled by a stop or a close does not come here.
    auto* output = static_cast<PulseOutput*>(self);
    if (success && output->feed_ != nullptr) output->feed_->MarkPlayedOut();
}
