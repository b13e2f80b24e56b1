/*
 * Looks up libpulse's functions by name at run time and keeps them in one table of pointers for
 * the whole process. The first Load opens the library and fills the table; later calls get the
 * same table or the same failure text. Callers reach libpulse through the returned pointer, so the
 * program itself need not be linked against it.
 */
#include "PulseLibrary.h"

#include <dlfcn.h>

#include "LibrarySymbol.h"

namespace {

// The outcome of the single load attempt, kept whole so that a failure can be told again to every
// later caller.
struct Loaded {
    PulseLibrary functions;
    std::string failure;  // empty when every function was found
};

Loaded LoadLibrary()
{
    Loaded loaded;
    // The library's run-time name (its soname), as libpulse0 installs it.
    void* library = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    // With RTLD_NOW, a symbol the library itself cannot resolve shows up here as a failed open,
    // not later in the middle of a call.
    if (library == nullptr) {
        const char* why = ::dlerror();
        loaded.failure = why != nullptr ? why : "libpulse.so.0";
        // The table's pointers are all still null here; the failure text is what keeps Load from
        // handing them out.
        return loaded;
    }
    PulseLibrary& f = loaded.functions;
    std::string& failure = loaded.failure;
    // Name and member are paired by hand, and the compiler cannot notice a name that belongs to
    // another function. A member added to the header needs its line here too: without one it stays
    // null while failure stays empty, and the first call through it crashes. All lookups share one
    // failure text, so a single missing function makes the whole library count as unavailable.
    FindSymbol(library, "pa_threaded_mainloop_new", f.threaded_mainloop_new, failure);
    FindSymbol(library, "pa_threaded_mainloop_free", f.threaded_mainloop_free, failure);
    FindSymbol(library, "pa_threaded_mainloop_start", f.threaded_mainloop_start, failure);
    FindSymbol(library, "pa_threaded_mainloop_stop", f.threaded_mainloop_stop, failure);
    FindSymbol(library, "pa_threaded_mainloop_lock", f.threaded_mainloop_lock, failure);
    FindSymbol(library, "pa_threaded_mainloop_unlock", f.threaded_mainloop_unlock, failure);
    FindSymbol(library, "pa_threaded_mainloop_wait", f.threaded_mainloop_wait, failure);
    FindSymbol(library, "pa_threaded_mainloop_signal", f.threaded_mainloop_signal, failure);
    FindSymbol(library, "pa_threaded_mainloop_get_api", f.threaded_mainloop_get_api, failure);
    FindSymbol(library, "pa_context_new", f.context_new, failure);
    FindSymbol(library, "pa_context_connect", f.context_connect, failure);
    FindSymbol(library, "pa_context_disconnect", f.context_disconnect, failure);
    FindSymbol(library, "pa_context_unref", f.context_unref, failure);
    FindSymbol(library, "pa_context_get_state", f.context_get_state, failure);
    FindSymbol(library, "pa_context_set_state_callback", f.context_set_state_callback, failure);
    FindSymbol(library, "pa_context_errno", f.context_errno, failure);
    FindSymbol(library, "pa_stream_new", f.stream_new, failure);
    FindSymbol(library, "pa_stream_connect_playback", f.stream_connect_playback, failure);
    FindSymbol(library, "pa_stream_disconnect", f.stream_disconnect, failure);
    FindSymbol(library, "pa_stream_unref", f.stream_unref, failure);
    FindSymbol(library, "pa_stream_get_state", f.stream_get_state, failure);
    FindSymbol(library, "pa_stream_set_state_callback", f.stream_set_state_callback, failure);
    FindSymbol(library, "pa_stream_set_write_callback", f.stream_set_write_callback, failure);
    FindSymbol(library, "pa_stream_writable_size", f.stream_writable_size, failure);
    FindSymbol(library, "pa_stream_write", f.stream_write, failure);
    FindSymbol(library, "pa_stream_cork", f.stream_cork, failure);
    FindSymbol(library, "pa_stream_flush", f.stream_flush, failure);
    FindSymbol(library, "pa_stream_drain", f.stream_drain, failure);
    FindSymbol(library, "pa_stream_set_buffer_attr", f.stream_set_buffer_attr, failure);
    FindSymbol(library, "pa_stream_set_underflow_callback", f.stream_set_underflow_callback, failure);
    FindSymbol(library, "pa_stream_update_timing_info", f.stream_update_timing_info, failure);
    FindSymbol(library, "pa_stream_get_timing_info", f.stream_get_timing_info, failure);
    FindSymbol(library, "pa_context_rttime_new", f.context_rttime_new, failure);
    FindSymbol(library, "pa_rtclock_now", f.rtclock_now, failure);
    FindSymbol(library, "pa_operation_unref", f.operation_unref, failure);
    FindSymbol(library, "pa_operation_cancel", f.operation_cancel, failure);
    FindSymbol(library, "pa_operation_get_state", f.operation_get_state, failure);
    FindSymbol(library, "pa_strerror", f.strerror, failure);
    // The library stays loaded for the rest of the program: its threads may outlive any one player.
    return loaded;
}

}  // namespace

const PulseLibrary* PulseLibrary::Load(std::string& why)
{
    // Initialized once even when several threads come first together: the others wait for the one
    // loading. A failure is kept as well, so installing the library later has no effect until the
    // program restarts.
    static const Loaded loaded = LoadLibrary();
    if (!loaded.failure.empty()) {
        why = loaded.failure;
        return nullptr;
    }
    // Points into the static above, so it stays valid after any player is gone and is not the
    // caller's to free.
    return &loaded.functions;
}
