#include "PulseLibrary.h"

#include <dlfcn.h>

namespace {

struct Loaded {
    PulseLibrary functions;
    std::string failure;  // empty when every function was found
};

template <typename Function>
void Find(void* library, const char* name, Function& function, std::string& failure)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr && failure.empty()) failure = std::string(name) + " がありません";
}

Loaded LoadLibrary()
{
    Loaded loaded;
    // The library's run-time name (its soname), as libpulse0 installs it.
    void* library = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        loaded.failure = why != nullptr ? why : "libpulse.so.0";
        return loaded;
    }
    PulseLibrary& f = loaded.functions;
    std::string& failure = loaded.failure;
    Find(library, "pa_threaded_mainloop_new", f.threaded_mainloop_new, failure);
    Find(library, "pa_threaded_mainloop_free", f.threaded_mainloop_free, failure);
    Find(library, "pa_threaded_mainloop_start", f.threaded_mainloop_start, failure);
    Find(library, "pa_threaded_mainloop_stop", f.threaded_mainloop_stop, failure);
    Find(library, "pa_threaded_mainloop_lock", f.threaded_mainloop_lock, failure);
    Find(library, "pa_threaded_mainloop_unlock", f.threaded_mainloop_unlock, failure);
    Find(library, "pa_threaded_mainloop_wait", f.threaded_mainloop_wait, failure);
    Find(library, "pa_threaded_mainloop_signal", f.threaded_mainloop_signal, failure);
    Find(library, "pa_threaded_mainloop_get_api", f.threaded_mainloop_get_api, failure);
    Find(library, "pa_context_new", f.context_new, failure);
    Find(library, "pa_context_connect", f.context_connect, failure);
    Find(library, "pa_context_disconnect", f.context_disconnect, failure);
    Find(library, "pa_context_unref", f.context_unref, failure);
    Find(library, "pa_context_get_state", f.context_get_state, failure);
    Find(library, "pa_context_set_state_callback", f.context_set_state_callback, failure);
    Find(library, "pa_context_errno", f.context_errno, failure);
    Find(library, "pa_stream_new", f.stream_new, failure);
    Find(library, "pa_stream_connect_playback", f.stream_connect_playback, failure);
    Find(library, "pa_stream_disconnect", f.stream_disconnect, failure);
    Find(library, "pa_stream_unref", f.stream_unref, failure);
    Find(library, "pa_stream_get_state", f.stream_get_state, failure);
    Find(library, "pa_stream_set_state_callback", f.stream_set_state_callback, failure);
    Find(library, "pa_stream_set_write_callback", f.stream_set_write_callback, failure);
    Find(library, "pa_stream_writable_size", f.stream_writable_size, failure);
    Find(library, "pa_stream_write", f.stream_write, failure);
    Find(library, "pa_stream_cork", f.stream_cork, failure);
    Find(library, "pa_stream_flush", f.stream_flush, failure);
    Find(library, "pa_stream_drain", f.stream_drain, failure);
    Find(library, "pa_stream_get_buffer_attr", f.stream_get_buffer_attr, failure);
    Find(library, "pa_operation_unref", f.operation_unref, failure);
    Find(library, "pa_operation_cancel", f.operation_cancel, failure);
    Find(library, "pa_operation_get_state", f.operation_get_state, failure);
    Find(library, "pa_strerror", f.strerror, failure);
    // The library stays loaded for the rest of the program: its threads may outlive any one player.
    return loaded;
}

}  // namespace

const PulseLibrary* PulseLibrary::Load(std::string& why)
{
    static const Loaded loaded = LoadLibrary();
    if (!loaded.failure.empty()) {
        why = loaded.failure;
        return nullptr;
    }
    return &loaded.functions;
}
