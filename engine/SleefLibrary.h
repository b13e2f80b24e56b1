// SLEEF, loaded only when one of the comparison kernels (the direct sines) is
// asked for: the renderer itself needs no library, and a program that never
// compares does not pay for loading one at every start.
#pragma once

/// A function of libsleef by name, or nullptr when the library or the function
/// cannot be had.
void* SleefFunction(const char* name);
