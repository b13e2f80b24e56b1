// The engine's two kinds of diagnostic line, both handed to the sink that
// EngineDiagnostics.h lets a program choose.
#pragma once

#include "EngineDiagnostics.h"

/// A file writer's line (by default on standard error, flushed at once so
/// that it is not lost if the program dies right after).
void DiagnoseWrite(const char* line);

/// A signal set operation's line, formatted as printf would (by default on
/// standard output). The format has no line end; the sink adds it.
[[gnu::format(printf, 1, 2)]] void DiagnoseSet(const char* format, ...);
