// Where the engine's diagnostic lines go. Every line passes through one place,
// so that each program decides who reads them: by default the signal set's
// lines go to standard output and the file writers' to standard error, flushed
// at once (the window's conduct); a program whose standard output carries the
// sound, or which words its own messages, points them elsewhere or nowhere.
#pragma once

/// Which part of the engine speaks: the signal set's operations, or the file writers.
enum class DiagnosticSource { SignalSet, FileWriter };

/// Receives one line, without its line end, on the thread of the failing
/// call. It must not throw and should not block for long.
using DiagnosticSink = void (*)(DiagnosticSource source, const char* line);

/// Where the lines go from now on; nullptr restores the standard streams.
/// Meant to be set once at start-up, before any render runs.
void SetDiagnosticSink(DiagnosticSink sink) noexcept;

/// A sink that drops every line.
void DiscardDiagnostic(DiagnosticSource source, const char* line) noexcept;
