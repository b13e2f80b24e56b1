#include "ParallelRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <thread>

#include "LittleEndian.h"

namespace {

// Samples per unit of work: large enough to keep the threads' hand-offs rare,
// small enough that the chunks in flight stay far below a megabyte.
constexpr std::uint64_t kChunkSamples = 16 * kKernelBlock;
// Encoded chunks in flight per thread: one being filled, one waiting to be written.
constexpr std::size_t kSlotsPerThread = 2;

std::uint64_t ChunkCount(std::uint32_t samples) { return (samples + kChunkSamples - 1) / kChunkSamples; }

// Starts work(t) on helper threads t = 1 … wanted - 1 into helpers, whose
// capacity was reserved. A thread the system refuses (no thread, or no memory
// for one) is simply not there: the work is shared out by the chunks claimed.
template <typename Work>
void StartHelpers(unsigned wanted, Work& work, std::vector<std::thread>& helpers)
{
    helpers.clear();
    for (unsigned t = 1; t < wanted && helpers.size() < helpers.capacity(); ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (const std::exception&) {
            break;
        }
    }
}

// Every started thread is joined on every path, so none outlives the render.
void JoinAll(std::vector<std::thread>& threads)
{
    for (std::thread& thread : threads) thread.join();
    threads.clear();
}

// Calls each(s values, count) for the kernel blocks of a chunk.
template <typename Each>
void ForBlocksOfChunk(const RenderJob& job, std::uint64_t chunk, double* block, Each each)
{
    const std::uint64_t begin = chunk * kChunkSamples;
    const std::uint64_t end = std::min<std::uint64_t>(begin + kChunkSamples, job.samples);
    for (std::uint64_t first = begin; first < end; first += kKernelBlock) {
        // A short last block is computed whole (same lanes, same results) and cut.
        job.block(job.plan, first, block);
        each(block, static_cast<std::size_t>(std::min<std::uint64_t>(kKernelBlock, end - first)));
    }
}

// Quantizes and encodes one chunk into out; returns its size in bytes.
std::size_t EncodeChunk(const RenderJob& job, std::uint64_t chunk, double* block, const SampleFormat& format,
                        double amp, std::uint16_t bytes, unsigned char* out)
{
    std::size_t used = 0;
    ForBlocksOfChunk(job, chunk, block, [&](const double* s, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::int32_t value = format.Quantize(amp, s[i]);
            for (std::uint16_t k = 0; k < bytes; ++k) out[used++] = LittleEndianByte(value, k);
        }
    });
    return used;
}

}  // namespace

unsigned RenderThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

RenderMemory::RenderMemory(unsigned threads, std::uint16_t bytesPerSample)
    : blocks(std::max(1u, threads), std::vector<double>(kKernelBlock)),
      slots(kSlotsPerThread * std::max(1u, threads), std::vector<unsigned char>(kChunkSamples * bytesPerSample)),
      peaks(std::max(1u, threads), 0.0),
      filled(slots.size(), 0)
{
    // Pass 2 runs one worker per block besides the writing thread.
    helpers.reserve(blocks.size() + 1);
}

double FindPeak(const RenderJob& job, RenderMemory& memory)
{
    const std::uint64_t chunks = ChunkCount(job.samples);
    const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(chunks, 1, memory.blocks.size()));
    std::atomic<std::uint64_t> next{0};
    std::vector<double>& peaks = memory.peaks;
    std::fill(peaks.begin(), peaks.end(), 0.0);
    auto work = [&](unsigned t) {
        double peak = 0.0;
        for (std::uint64_t chunk = next++; chunk < chunks; chunk = next++) {
            ForBlocksOfChunk(job, chunk, memory.blocks[t].data(), [&](const double* s, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) {
                    const double magnitude = std::fabs(s[i]);
                    if (magnitude > peak) peak = magnitude;
                }
            });
        }
        peaks[t] = peak;
    };
    StartHelpers(threads, work, memory.helpers);
    work(0u);
    JoinAll(memory.helpers);
    return *std::max_element(peaks.begin(), peaks.end());
}

bool WriteSamples(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                  std::uint16_t bytes, std::FILE* stream)
{
    const std::uint64_t chunks = ChunkCount(job.samples);
    if (chunks == 0) return true;
    // Workers encode chunks into a ring of slots; this thread writes them from
    // there strictly in order. A worker waits while its slot still holds an
    // unwritten chunk, which bounds the memory in flight.
    const std::size_t slots = memory.slots.size();
    std::vector<std::size_t>& filled = memory.filled;  // bytes of the chunk in a slot; 0 while not ready
    std::fill(filled.begin(), filled.end(), 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t nextToClaim = 0;
    std::uint64_t nextToWrite = 0;
    bool failed = false;

    auto work = [&](unsigned t) {
        for (;;) {
            std::uint64_t chunk = 0;
            {
                std::unique_lock lock(mutex);
                if (failed || nextToClaim >= chunks) return;
                chunk = nextToClaim++;
                changed.wait(lock, [&] { return failed || chunk < nextToWrite + slots; });
                if (failed) return;
            }
            const std::size_t size = EncodeChunk(job, chunk, memory.blocks[t - 1].data(), format, amp, bytes,
                                                 memory.slots[chunk % slots].data());
            {
                std::lock_guard lock(mutex);
                filled[chunk % slots] = size;
            }
            changed.notify_all();
        }
    };

    // Workers are threads 1 … n; with none to be had, this thread does it all.
    const auto workers = static_cast<unsigned>(std::clamp<std::uint64_t>(chunks, 1, memory.blocks.size()));
    std::vector<std::thread>& threads = memory.helpers;
    StartHelpers(workers + 1, work, threads);
    if (threads.empty()) {
        for (std::uint64_t chunk = 0; chunk < chunks; ++chunk) {
            unsigned char* out = memory.slots[0].data();
            const std::size_t size = EncodeChunk(job, chunk, memory.blocks[0].data(), format, amp, bytes, out);
            if (std::fwrite(out, 1, size, stream) != size) return false;
        }
        return true;
    }
    for (std::uint64_t chunk = 0; chunk < chunks; ++chunk) {
        std::size_t size = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return filled[chunk % slots] != 0; });
            size = filled[chunk % slots];
        }
        const bool written = std::fwrite(memory.slots[chunk % slots].data(), 1, size, stream) == size;
        {
            std::lock_guard lock(mutex);
            filled[chunk % slots] = 0;
            ++nextToWrite;
            failed = !written;
        }
        changed.notify_all();
        if (!written) break;
    }
    JoinAll(threads);
    return !failed;
}
