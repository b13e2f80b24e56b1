#include "SdlAudio.h"

#include <dlfcn.h>

#include "LibrarySymbol.h"

namespace {

struct Loaded {
    SdlAudio functions;
    std::string failure;  // empty when every function was found
};

Loaded LoadLibrary()
{
    Loaded loaded;
    // The library's run-time name (its soname), as the SDL2 package installs it.
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        loaded.failure = why != nullptr ? why : "libSDL2-2.0.so.0";
        return loaded;
    }
    SdlAudio& f = loaded.functions;
    std::string& failure = loaded.failure;
    FindSymbol(library, "SDL_SetHint", f.SetHint, failure);
    FindSymbol(library, "SDL_WasInit", f.WasInit, failure);
    FindSymbol(library, "SDL_InitSubSystem", f.InitSubSystem, failure);
    FindSymbol(library, "SDL_QuitSubSystem", f.QuitSubSystem, failure);
    FindSymbol(library, "SDL_GetError", f.GetError, failure);
    FindSymbol(library, "SDL_OpenAudioDevice", f.OpenAudioDevice, failure);
    FindSymbol(library, "SDL_CloseAudioDevice", f.CloseAudioDevice, failure);
    FindSymbol(library, "SDL_PauseAudioDevice", f.PauseAudioDevice, failure);
    FindSymbol(library, "SDL_GetAudioDeviceStatus", f.GetAudioDeviceStatus, failure);
    FindSymbol(library, "SDL_GetVersion", f.GetVersion, failure);
    // Starting SDL's audio starts its event subsystem, which would otherwise
    // catch SIGINT and SIGTERM wherever they still have their default action
    // and turn them into a quit event that nobody here reads: after the first
    // play, the window would no longer end on SIGTERM.
    if (failure.empty()) f.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The library stays loaded for the rest of the program: its threads may outlive any one player.
    return loaded;
}

}  // namespace

const SdlAudio* SdlAudio::Load(std::string& failure)
{
    static const Loaded loaded = LoadLibrary();
    if (!loaded.failure.empty()) {
        failure = loaded.failure;
        return nullptr;
    }
    return &loaded.functions;
}
