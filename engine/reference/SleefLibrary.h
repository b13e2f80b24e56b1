// SLEEF, loaded when one of the direct sines is first asked for: a test that
// never compares against them does not need the library installed.
#pragma once

/// A function of libsleef by name, or nullptr when the library or the function
/// cannot be had.
void* SleefFunction(const char* name);
