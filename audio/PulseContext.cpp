/*
 * Connects to a sound server and keeps one playback stream there, turning libpulse's callbacks
 * into calls that wait for an outcome. Connect and Open each start something, then sleep on the
 * main loop until a state callback signals, and look at the state again. Both state callbacks end
 * in Changed, which also tells the owner of a loss. Open and Close expect the lock to be held;
 * Connect and the destructor take it themselves.
 */
#include "PulseContext.h"

#include <cstdlib>
#include <cstring>

#include "PulseLibrary.h"

PulseContext::PulseContext(const PulseLibrary& pa, std::function<void()> lost) : pa_(pa), onLost_(std::move(lost)) {}

bool PulseContext::ServerWanted()
{
    // SDL_AUDIODRIVER naming another output (the tests' disk driver, ALSA)
    // is the user's choice of output and is left to SDL.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // The name must match exactly, so a list such as "pulseaudio,alsa" gives false and goes to
    // SDL.
    return driver == nullptr || *driver == '\0' || std::strcmp(driver, "pulseaudio") == 0 ||
           std::strcmp(driver, "pipewire") == 0;
}

std::unique_ptr<PulseContext> PulseContext::Connect(std::function<void()> lost, std::string& why)
{
    const PulseLibrary* pa = PulseLibrary::Load(why);
    if (pa == nullptr) return nullptr;
    std::unique_ptr<PulseContext> server(new PulseContext(*pa, std::move(lost)));
    server->mainloop_ = pa->threaded_mainloop_new();
    if (server->mainloop_ == nullptr) {
        why = "pa_threaded_mainloop_new";
        return nullptr;
    }
    server->context_ = pa->context_new(pa->threaded_mainloop_get_api(server->mainloop_), "kalvo");
    if (server->context_ == nullptr) {
        why = "pa_context_new";
        return nullptr;
    }
    pa->context_set_state_callback(server->context_, ContextChanged, server.get());
    // No lock is needed yet: the loop's thread starts only in the second call, and not at all when
    // the connect fails.
    if (pa->context_connect(server->context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa->threaded_mainloop_start(server->mainloop_) < 0) {
        why = pa->strerror(pa->context_errno(server->context_));
        return nullptr;
    }
    server->Lock();
    pa_context_state_t state;
    // The wait gives up the lock while it sleeps, which lets the loop's thread move the state on.
    // A wake-up alone proves nothing, hence the loop; a failed or terminated state ends it.
    while ((state = pa->context_get_state(server->context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
        pa->threaded_mainloop_wait(server->mainloop_);
    }
    if (state != PA_CONTEXT_READY) why = pa->strerror(pa->context_errno(server->context_));
    server->Unlock();
    // Tested after Unlock because returning here runs the destructor, which stops the loop, and
    // that must not happen with the lock held.
    if (state != PA_CONTEXT_READY) return nullptr;
    return server;
}

PulseContext::~PulseContext()
{
    if (mainloop_ == nullptr) return;  // a Connect that failed at its first step
    Lock();
    Close();
    Unlock();
    pa_.threaded_mainloop_stop(mainloop_);
    if (context_ != nullptr) {
        // Cleared first, or the disconnect would report a terminated context and call the owner's
        // lost function during destruction.
        pa_.context_set_state_callback(context_, nullptr, nullptr);
        pa_.context_disconnect(context_);
        pa_.context_unref(context_);
    }
    pa_.threaded_mainloop_free(mainloop_);
}

void PulseContext::Lock() { pa_.threaded_mainloop_lock(mainloop_); }

void PulseContext::Unlock() { pa_.threaded_mainloop_unlock(mainloop_); }

bool PulseContext::Open(const pa_sample_spec& spec, const pa_buffer_attr& attr, pa_stream_flags_t flags,
                        pa_stream_request_cb_t write, void* user, std::string& why)
{
    Close();
    const auto failed = [&] {
        why = pa_.strerror(pa_.context_errno(context_));
        Close();
        return false;
    };
    if (pa_.context_get_state(context_) != PA_CONTEXT_READY) return failed();
    stream_ = pa_.stream_new(context_, "kalvo", &spec, nullptr);
    if (stream_ == nullptr) return failed();
    // Both callbacks are set before the connect so that no change is missed. write can run before
    // Open returns, as the wait below releases the lock, so user must be ready by now.
    pa_.stream_set_state_callback(stream_, StreamChanged, this);
    pa_.stream_set_write_callback(stream_, write, user);
    if (pa_.stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) return failed();
    pa_stream_state_t state;
    while ((state = pa_.stream_get_state(stream_)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state)) {
        pa_.threaded_mainloop_wait(mainloop_);
    }
    if (state != PA_STREAM_READY) return failed();
    // A stream that failed before, on a server still there, is forgotten with it.
    lost_.store(false, std::memory_order_release);
    return true;
}

void PulseContext::Close()
{
    if (stream_ == nullptr) return;
    // Quiet first: a disconnect of our own is no lost server.
    pa_.stream_set_state_callback(stream_, nullptr, nullptr);
    pa_.stream_set_write_callback(stream_, nullptr, nullptr);
    pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
    stream_ = nullptr;
}

void PulseContext::Send(pa_operation* operation)
{
    // Not waited for: the server takes a stream's commands in order.
    if (operation != nullptr) pa_.operation_unref(operation);
}

pa_time_event* PulseContext::StartTimer(pa_usec_t usec, pa_time_event_cb_t fired, void* user)
{
    // libpulse wants a point on its own clock, not a delay: at 1,000,000 with usec 5,000, the
    // timer is set for 1,005,000.
    return pa_.context_rttime_new(context_, pa_.rtclock_now() + usec, fired, user);
}

void PulseContext::StopTimer(pa_time_event* timer)
{
    if (timer != nullptr) pa_.threaded_mainloop_get_api(mainloop_)->time_free(timer);
}

// The exchange lets one report through when both stream and context fail; a later successful Open
// clears the flag. The signal goes out for every change, so READY wakes a waiter just as a failure
// does.
void PulseContext::Changed(bool gone)
{
    // Whoever waits for a state (Connect, Open) looks again.
    if (gone && !lost_.exchange(true, std::memory_order_acq_rel) && onLost_) onLost_();
    pa_.threaded_mainloop_signal(mainloop_, 0);
}

void PulseContext::ContextChanged(pa_context* context, void* self)
{
    auto* server = static_cast<PulseContext*>(self);
    const pa_context_state_t state = server->pa_.context_get_state(context);
    server->Changed(state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED);
}

void PulseContext::StreamChanged(pa_stream* stream, void* self)
{
    auto* server = static_cast<PulseContext*>(self);
    const pa_stream_state_t state = server->pa_.stream_get_state(stream);
    server->Changed(state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED);
}
