#include "SleefLibrary.h"

#include <dlfcn.h>

void* SleefFunction(const char* name)
{
    // The run-time name (soname) the SLEEF package installs; opened once, never closed.
    static void* const library = ::dlopen("libsleef.so.3", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? ::dlsym(library, name) : nullptr;
}
