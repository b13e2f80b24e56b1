#include "ParallelRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Samples per unit of work: large enough to keep the threads' hand-offs rare,
// small enough that a few of them in flight stay far below a megabyte.
constexpr std::uint64_t kChunkSamples = 16 * kKernelBlock;
constexpr std::uint64_t kBlocksPerChunk = kChunkSamples / kKernelBlock;

std::uint64_t ChunkCount(std::uint32_t samples) { return (samples + kChunkSamples - 1) / kChunkSamples; }

// Runs work(thread index) on `threads` threads, this one included.
template <typename Work>
void OnAllThreads(unsigned threads, Work work)
{
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0u);
    for (std::thread& helper : helpers) helper.join();
}

// Calls each(first sample, s values, count) for the kernel blocks of a chunk.
template <typename Each>
void ForBlocksOfChunk(const RenderJob& job, std::uint64_t chunk, double* buffer, Each each)
{
    const std::uint64_t begin = chunk * kChunkSamples;
    const std::uint64_t end = std::min<std::uint64_t>(begin + kChunkSamples, job.samples);
    for (std::uint64_t first = begin; first < end; first += kKernelBlock) {
        // A short last block is computed whole (same lanes, same results) and cut.
        job.block(job.plan, first, buffer);
        each(first, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(kKernelBlock, end - first)));
    }
}

void Encode(std::int32_t value, std::uint16_t bytes, unsigned char* out)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::uint16_t k = 0; k < bytes; ++k) out[k] = static_cast<unsigned char>(bits >> (8 * k));
}

}  // namespace

unsigned RenderThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

double FindPeak(const RenderJob& job)
{
    const std::uint64_t chunks = ChunkCount(job.samples);
    const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(job.threads, std::max<std::uint64_t>(chunks, 1)));
    std::atomic<std::uint64_t> next{0};
    std::vector<double> peaks(threads, 0.0);
    OnAllThreads(threads, [&](unsigned t) {
        std::vector<double> buffer(kKernelBlock);
        double peak = 0.0;
        for (std::uint64_t chunk = next++; chunk < chunks; chunk = next++) {
            ForBlocksOfChunk(job, chunk, buffer.data(), [&](std::uint64_t, const double* s, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) {
                    const double magnitude = std::fabs(s[i]);
                    if (magnitude > peak) peak = magnitude;
                }
            });
        }
        peaks[t] = peak;
    });
    return *std::max_element(peaks.begin(), peaks.end());
}

bool WriteSamples(const RenderJob& job, const SampleFormat& format, double amp, std::uint16_t bytes,
                  std::FILE* stream)
{
    const std::uint64_t chunks = ChunkCount(job.samples);
    if (chunks == 0) return true;
    const unsigned workers = static_cast<unsigned>(std::min<std::uint64_t>(job.threads, chunks));
    // Chunks are encoded into a ring of slots by the workers and written from
    // it strictly in order by this thread; a worker waits while its slot still
    // holds an unwritten chunk, which bounds the memory in flight.
    const std::size_t slots = 2 * static_cast<std::size_t>(workers);
    std::vector<std::vector<unsigned char>> slot(slots, std::vector<unsigned char>(kChunkSamples * bytes));
    std::vector<std::size_t> filled(slots, 0);  // bytes of the chunk in the slot; 0 while not ready
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t nextToClaim = 0;
    std::uint64_t nextToWrite = 0;
    bool failed = false;

    auto work = [&](unsigned) {
        std::vector<double> buffer(kKernelBlock);
        for (;;) {
            std::uint64_t chunk = 0;
            {
                std::unique_lock lock(mutex);
                if (failed || nextToClaim >= chunks) return;
                chunk = nextToClaim++;
                changed.wait(lock, [&] { return failed || chunk < nextToWrite + slots; });
                if (failed) return;
            }
            unsigned char* out = slot[chunk % slots].data();
            std::size_t used = 0;
            ForBlocksOfChunk(job, chunk, buffer.data(), [&](std::uint64_t, const double* s, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i, used += bytes) Encode(format.Quantize(amp, s[i]), bytes, out + used);
            });
            {
                std::lock_guard lock(mutex);
                filled[chunk % slots] = used;
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) threads.emplace_back(work, t);
    for (std::uint64_t chunk = 0; chunk < chunks && !failed; ++chunk) {
        std::size_t size = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return filled[chunk % slots] != 0; });
            size = filled[chunk % slots];
        }
        const bool written = std::fwrite(slot[chunk % slots].data(), 1, size, stream) == size;
        {
            std::lock_guard lock(mutex);
            filled[chunk % slots] = 0;
            ++nextToWrite;
            if (!written) failed = true;
        }
        changed.notify_all();
    }
    for (std::thread& thread : threads) thread.join();
    return !failed;
}
