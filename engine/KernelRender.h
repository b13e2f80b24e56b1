// A render of a signal set with kernel functions and a number of threads of
// the caller's choosing, through the very passes of WritetoWAVEFile: how the
// tests and benchmarks hold other kernels and thread counts against it.
#pragma once

#include "SineKernels.h"
#include "SynSine.h"

/// WritetoWAVEFile's result codes.
int RenderWithKernel(const SynSine& set, const char* fileName, const KernelFunctions& kernel, unsigned threads,
                     const RenderProgress& progress = {});
