// Renders of a signal set that the tests and benchmarks hold the window's
// against: with a kernel and thread count of their choosing, through the
// engine's own passes, and the straightforward loop.
#pragma once

#include "ComparedKernels.h"
#include "SynSine.h"

/// WritetoWAVEFile with the kernel and threads given. A kernel this machine
/// cannot run (its instruction set missing, or SLEEF for a direct kernel)
/// gives -1, with one diagnostic line and before any file is opened.
int RenderWith(const SynSine& set, const char* fileName, ComparedKernel kernel, unsigned threads,
               const RenderProgress& progress = {});

/// The straightforward loop: the platform's sine, one sample after another,
/// every byte through WriteInt, the peak from a first pass over the same
/// sums. 0, -1 for a set that cannot be rendered, -3 when the file cannot be
/// opened, -5 when it cannot be written.
int RenderReference(const SynSine& set, const char* fileName);
