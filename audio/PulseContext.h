// One connection to a PulseAudio server (or PipeWire's pipewire-pulse) and
// one playback stream on it at a time, with libpulse's threaded main loop:
// what the file player (PulseOutput) and live playback (LivePlayer) share.
// Callbacks of libpulse run on the main loop's thread with its lock held;
// everything else here is called with the lock held too (Lock), except
// Connect and the destructor. Plain C++.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <pulse/pulseaudio.h>

struct PulseLibrary;

class PulseContext {
public:
    /// Connects; nullptr with why when no server answers or libpulse is
    /// missing. Not when SDL_AUDIODRIVER names another output than a
    /// server's: that is the user's choice, and SDL's to serve.
    /// lost is called (on the main loop's thread) once the server or the
    /// stream has gone away.
    static std::unique_ptr<PulseContext> Connect(std::function<void()> lost, std::string& why);
    /// Whether SDL_AUDIODRIVER leaves the choice of output to us.
    static bool ServerWanted();
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    const PulseLibrary& Library() const { return pa_; }
    void Lock();
    void Unlock();

    /// Opens the playback stream, waiting until it is ready; false with why.
    /// write is called whenever the server asks for bytes.
    bool Open(const pa_sample_spec& spec, const pa_buffer_attr& attr, pa_stream_flags_t flags,
              pa_stream_request_cb_t write, void* user, std::string& why);
    /// Closes the stream, if any; a close of our own is no loss.
    void Close();
    pa_stream* Stream() const { return stream_; }
    /// Sends a command whose end nobody waits for (cork, flush, trigger).
    void Send(pa_operation* operation);
    /// Calls fired on the main loop's thread once usec have passed; the
    /// event is the caller's to end with StopTimer, fired or not.
    pa_time_event* StartTimer(pa_usec_t usec, pa_time_event_cb_t fired, void* user);
    void StopTimer(pa_time_event* timer);

    /// Whether the server or the stream has gone away.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }

private:
    PulseContext(const PulseLibrary& pa, std::function<void()> lost);
    void Changed(bool gone);
    static void ContextChanged(pa_context* context, void* self);
    static void StreamChanged(pa_stream* stream, void* self);

    const PulseLibrary& pa_;
    std::function<void()> onLost_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<bool> lost_{false};
};
