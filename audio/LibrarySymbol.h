// Finding a function of a library loaded at run time (dlopen), for the
// function tables of SDL2 and libpulse.
#pragma once

#include <dlfcn.h>

#include <string>

/// Sets function to the library's symbol name; when it is missing, says so
/// in failure (the first missing one only) and returns false.
template <typename Function>
bool FindSymbol(void* library, const char* name, Function& function, std::string& failure)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr && failure.empty()) failure = std::string(name) + " がありません";
    return function != nullptr;
}
