// SDL2's audio functions, loaded from the library when a sound is first
// played. Programs that never play (kalvo-render writing files, in a loop of
// thousands) do not pay for loading SDL2 and the fifty libraries it brings,
// which costs more than rendering a minute of sound.
#pragma once

#include <SDL.h>

#include <string>

struct SdlAudio {
    decltype(&SDL_WasInit) WasInit = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;

    /// The functions, loaded once; nullptr with why (the loader's words) when
    /// SDL2 cannot be had.
    static const SdlAudio* Load(std::string& failure);
};
