// SDL2's audio functions, loaded from the library once something may be
// played: when the window's player is shown, when kalvo-render is asked to
// play, at the latest when a sound is first opened. Programs that never play
// (kalvo-render writing files, in a loop of thousands) do not pay for loading
// SDL2 and the fifty libraries it brings, which costs more than rendering a
// minute of sound; a machine without SDL2 hears of it only when playing.
#pragma once

#include <SDL.h>

#include <string>

struct SdlAudio {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_WasInit) WasInit = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
    decltype(&SDL_GetVersion) GetVersion = nullptr;

    /// The functions, loaded once (any thread may ask; a second caller waits
    /// for the first); nullptr with why (the loader's words) when
    /// SDL2 cannot be had. SDL is told at once, before anything starts it,
    /// to leave SIGINT and SIGTERM alone: they are the program's to handle.
    static const SdlAudio* Load(std::string& failure);
};
