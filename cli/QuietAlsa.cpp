#include "QuietAlsa.h"

#include <dlfcn.h>

namespace {

// alsa-lib's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

extern "C" void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsa()
{
    // The soname SDL2 opens; the library stays loaded, with its handler, for
    // as long as SDL may use it.
    void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    if (auto set = reinterpret_cast<SetAlsaErrorHandler>(::dlsym(library, "snd_lib_error_set_handler"))) {
        set(DropAlsaError);
    }
}
