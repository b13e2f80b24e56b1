// How kalvo-render meets the shell's conventions at its edges: standard
// descriptors the caller closed, the signals that end it, and the last check
// of standard output. POSIX only.
#pragma once

#include <atomic>

/// Opens /dev/null, for reading only, on each of descriptors 0 to 2 that the
/// caller closed: no file of ours can take their number, and writing to a
/// closed standard output fails (EBADF) instead of landing in that file.
void GuardStandardDescriptors();

/// SIGINT, SIGTERM and SIGHUP are noted instead of ending the program at once,
/// so that it can remove its temporary files first; a blocked call they
/// interrupt returns EINTR. SIGPIPE is ignored: a closed pipe shows as EPIPE
/// where it is written.
void CatchEndingSignals();

/// Set by those signals; every loop that may last looks at it.
std::atomic<bool>& EndingRequested();

/// The signal that asked the program to end, or 0.
int EndingSignal();

/// Ends the program by sig with the signal's default action, once everything
/// is cleaned up: the caller sees it killed by sig, the shell 128 + sig.
[[noreturn]] void EndBySignal(int sig);

/// Flushes and closes standard output: 0, or the system's reason (an errno
/// value) when what was written to it did not all arrive.
int CloseStandardOutput();
