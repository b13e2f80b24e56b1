// libpulse's functions, loaded from the library when a sound is first played
// (as SDL2 is, SdlAudio.h): a program that never plays does not load the
// client library and the dozen libraries it brings. PipeWire's pipewire-pulse
// serves the same protocol, so this reaches either server.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

struct PulseLibrary {
    decltype(&pa_threaded_mainloop_new) threaded_mainloop_new = nullptr;
    decltype(&pa_threaded_mainloop_free) threaded_mainloop_free = nullptr;
    decltype(&pa_threaded_mainloop_start) threaded_mainloop_start = nullptr;
    decltype(&pa_threaded_mainloop_stop) threaded_mainloop_stop = nullptr;
    decltype(&pa_threaded_mainloop_lock) threaded_mainloop_lock = nullptr;
    decltype(&pa_threaded_mainloop_unlock) threaded_mainloop_unlock = nullptr;
    decltype(&pa_threaded_mainloop_wait) threaded_mainloop_wait = nullptr;
    decltype(&pa_threaded_mainloop_signal) threaded_mainloop_signal = nullptr;
    decltype(&pa_threaded_mainloop_get_api) threaded_mainloop_get_api = nullptr;
    decltype(&pa_context_new) context_new = nullptr;
    decltype(&pa_context_connect) context_connect = nullptr;
    decltype(&pa_context_disconnect) context_disconnect = nullptr;
    decltype(&pa_context_unref) context_unref = nullptr;
    decltype(&pa_context_get_state) context_get_state = nullptr;
    decltype(&pa_context_set_state_callback) context_set_state_callback = nullptr;
    decltype(&pa_context_errno) context_errno = nullptr;
    decltype(&pa_stream_new) stream_new = nullptr;
    decltype(&pa_stream_connect_playback) stream_connect_playback = nullptr;
    decltype(&pa_stream_disconnect) stream_disconnect = nullptr;
    decltype(&pa_stream_unref) stream_unref = nullptr;
    decltype(&pa_stream_get_state) stream_get_state = nullptr;
    decltype(&pa_stream_set_state_callback) stream_set_state_callback = nullptr;
    decltype(&pa_stream_set_write_callback) stream_set_write_callback = nullptr;
    decltype(&pa_stream_writable_size) stream_writable_size = nullptr;
    decltype(&pa_stream_write) stream_write = nullptr;
    decltype(&pa_stream_cork) stream_cork = nullptr;
    decltype(&pa_stream_flush) stream_flush = nullptr;
    decltype(&pa_stream_drain) stream_drain = nullptr;
    decltype(&pa_stream_set_buffer_attr) stream_set_buffer_attr = nullptr;
    decltype(&pa_stream_set_underflow_callback) stream_set_underflow_callback = nullptr;
    decltype(&pa_stream_update_timing_info) stream_update_timing_info = nullptr;
    decltype(&pa_stream_get_timing_info) stream_get_timing_info = nullptr;
    decltype(&pa_context_rttime_new) context_rttime_new = nullptr;
    decltype(&pa_rtclock_now) rtclock_now = nullptr;
    decltype(&pa_operation_unref) operation_unref = nullptr;
    decltype(&pa_operation_cancel) operation_cancel = nullptr;
    decltype(&pa_operation_get_state) operation_get_state = nullptr;
    decltype(&pa_strerror) strerror = nullptr;

    /// The functions, loaded once (any thread may ask); nullptr with why when
    /// the client library cannot be had.
    static const PulseLibrary* Load(std::string& why);
};
