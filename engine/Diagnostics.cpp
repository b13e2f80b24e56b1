#include "Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

void StandardStreams(DiagnosticSource source, const char* line) noexcept
{
    if (source == DiagnosticSource::SignalSet) {
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
        return;
    }
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Read by every render thread, set at start-up: an atomic, so that neither
// needs a lock.
std::atomic<DiagnosticSink> sink{StandardStreams};

}  // namespace

void SetDiagnosticSink(DiagnosticSink chosen) noexcept { sink = chosen != nullptr ? chosen : StandardStreams; }

void DiscardDiagnostic(DiagnosticSource, const char*) noexcept {}

void DiagnoseWrite(const char* line) { sink.load()(DiagnosticSource::FileWriter, line); }

void DiagnoseSet(const char* format, ...)
{
    // Room for the longest line: a prefix and a double written with "%lf"
    // (DBL_MAX has 309 digits before the point). Nothing is allocated, so a
    // line can be made when memory has run out.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    sink.load()(DiagnosticSource::SignalSet, line);
}
