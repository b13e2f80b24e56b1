// The passes of a render over all cores, for any sound cut into chunks of
// samples: the peak, then the encoded chunks written in order. The window's
// sines and kalvo-render's mixes both go through these two, so a sound has
// one way onto the disk: into a regular file each thread writes the chunks it
// encoded at their places, into anything else (a pipe) a ring of slots hands
// them to the calling thread in order. Memory stays the same whatever the
// duration, and is all taken before a pass starts.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

/// Asks the passes for as many threads as the work is worth, up to one per
/// core, instead of a number of them.
constexpr unsigned kThreadsAsWorthy = 0;

/// The work a helper thread must have ahead of it to be worth starting. A
/// thread costs CPU time of its own to start, to schedule and to end (about
/// 3 ms in a sandboxed system, tens of microseconds on bare metal), and a pass
/// whose whole work is shorter than this is over before anyone could tell
/// the difference; a long render still gets every core.
constexpr std::chrono::duration<double> kWorkPerHelper{0.02};

/// Everything the passes work in besides the caller's own scratch, taken
/// before anything is written so that a shortage of memory is reported first.
struct ChunkMemory {
    /// For threads threads (at least 1; kThreadsAsWorthy: up to one per
    /// core), each encoding chunks of at most chunkBytes. Throws std::bad_alloc.
    ChunkMemory(unsigned threads, std::size_t chunkBytes);
    unsigned threads;  ///< the most a pass runs on, and the scratch it needs
    bool asWorthy;     ///< fewer where the work is short
    /// Under asWorthy, a helper for each this much work left after the first
    /// chunk (0: every helper there is room for).
    std::chrono::duration<double> workPerHelper = kWorkPerHelper;
    /// The helper threads the last pass started (besides the calling thread).
    std::size_t helpersStarted = 0;
    // Never read before written, so never cleared: a slot's pages are first
    // touched by the thread that fills it.
    std::vector<std::unique_ptr<unsigned char[]>> slots;  ///< encoded chunks in flight
    std::vector<std::size_t> filled;                      ///< bytes waiting in each slot
    std::vector<double> peaks;                            ///< each thread's largest so far
    std::vector<std::thread> helpers;                     ///< capacity for every helper thread
};

/// Told on the calling thread, after chunks it finished, the fraction of the
/// pass done, and 1 at its end; false ends the pass.
using ChunkProgress = std::function<bool(double)>;

/// The largest of peakOf(thread, chunk, peak), which gives the larger of
/// peak and the chunk's own, over chunks 0 … chunks - 1; thread is the
/// scratch to use, below memory.threads. Nothing when progress ended it,
/// at the end too: the last moment to cancel before anything is written.
std::optional<double> PeakOfChunks(std::uint64_t chunks, ChunkMemory& memory,
                                   const std::function<double(unsigned, std::uint64_t, double)>& peakOf,
                                   const ChunkProgress& progress);

enum class WriteResult { Written, Failed, Canceled };

/// Writes chunks 0 … chunks - 1, totalBytes in all, after what stream holds,
/// chunk k at k x chunkBytes from there, each as encode(thread, chunk, out)
/// puts it into out (returning its size; every chunk but the last is
/// chunkBytes long); thread is the scratch to use, below memory.threads. The
/// stream is left at the end. After a failed write, or once the progress
/// canceled, nothing more is written; a failure's system reason (errno of the
/// failing write, whichever thread made it) goes to systemError. The report
/// of the end, once everything is written, can no longer cancel.
WriteResult WriteChunks(std::uint64_t chunks, std::uint64_t chunkBytes, std::uint64_t totalBytes, ChunkMemory& memory,
                        const std::function<std::size_t(unsigned, std::uint64_t, unsigned char*)>& encode,
                        const ChunkProgress& progress, std::FILE* stream, int& systemError);
