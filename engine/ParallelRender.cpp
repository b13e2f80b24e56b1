#include "ParallelRender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "Fade.h"

namespace {

// Encoded chunks in flight per thread: one being filled, one waiting to be written.
constexpr std::size_t kSlotsPerThread = 2;

std::uint64_t ChunkCount(const RenderJob& job, const RenderMemory& memory)
{
    return (job.samples + memory.chunkSamples - 1) / memory.chunkSamples;
}

// Reports the chunks done so far, short of the whole pass (which each pass
// reports once at its end); false when the report asked to cancel.
bool GoOn(const RenderJob& job, std::uint64_t done, std::uint64_t chunks)
{
    return !job.progress || done >= chunks || job.progress(static_cast<double>(done) / static_cast<double>(chunks));
}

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

// Calls each(s values, first n, count) for the kernel blocks of a chunk.
template <typename Each>
void ForBlocksOfChunk(const RenderJob& job, const RenderMemory& memory, std::uint64_t chunk, double* block, Each each)
{
    const std::uint64_t begin = chunk * memory.chunkSamples;
    const std::uint64_t end = std::min<std::uint64_t>(begin + memory.chunkSamples, job.samples);
    for (std::uint64_t first = begin; first < end; first += kKernelBlock) {
        // A short last block is computed whole (same lanes, same results) and cut.
        job.kernel.Sines(job.plan, first, block);
        each(block, first, static_cast<std::size_t>(std::min<std::uint64_t>(kKernelBlock, end - first)));
    }
}

std::size_t EncodeChunk(const RenderJob& job, const RenderMemory& memory, std::uint64_t chunk, double* block,
                        const SampleFormat& format, double amp, std::uint16_t bytes, unsigned char* out)
{
    std::size_t used = 0;
    ForBlocksOfChunk(job, memory, chunk, block, [&](double* s, std::uint64_t first, std::size_t count) {
        if (job.fadeSamples > 0 &&
            (first < job.fadeSamples || first + count > job.samples - std::uint64_t{job.fadeSamples})) {
            for (std::size_t i = 0; i < count; ++i) s[i] *= FadeGain(first + i, job.samples, job.fadeSamples);
        }
        used += job.kernel.encode(s, count, format, amp, bytes, out + used);
    });
    return used;
}

}  // namespace

unsigned RenderThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

RenderMemory::RenderMemory(unsigned threads, std::uint16_t bytesPerSample, std::size_t chunkBlocks)
    : chunkSamples(std::max<std::size_t>(1, chunkBlocks) * kKernelBlock),
      peaks(std::max(1u, threads), 0.0),
      filled(kSlotsPerThread * peaks.size(), 0)
{
    blocks.reserve(peaks.size());
    for (std::size_t t = 0; t < peaks.size(); ++t)
        blocks.push_back(std::make_unique_for_overwrite<double[]>(kKernelBlock));
    slots.reserve(filled.size());
    for (std::size_t k = 0; k < filled.size(); ++k) {
        slots.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkSamples * bytesPerSample));
    }
    // Pass 2 runs one worker per block besides the writing thread.
    helpers.reserve(blocks.size() + 1);
}

std::optional<double> FindPeak(const RenderJob& job, RenderMemory& memory)
{
    const std::uint64_t chunks = ChunkCount(job, memory);
    const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(chunks, 1, memory.blocks.size()));
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> canceled{false};
    std::vector<double>& peaks = memory.peaks;
    std::fill(peaks.begin(), peaks.end(), 0.0);
    auto work = [&](unsigned t) {
        double peak = 0.0;
        for (std::uint64_t chunk = next++; chunk < chunks; chunk = next++) {
            ForBlocksOfChunk(job, memory, chunk, memory.blocks[t].get(),
                             [&](const double* s, std::uint64_t, std::size_t count) {
                                 peak = job.kernel.peak(s, count, peak);
                             });
            // The calling thread reports; a cancel makes every thread stop claiming.
            if (t == 0 && !GoOn(job, std::min(next.load(), chunks), chunks)) {
                canceled = true;
                next = chunks;
            }
        }
        peaks[t] = peak;
    };
    StartHelpers(threads, work, memory.helpers);
    work(0u);
    JoinAll(memory.helpers);
    // The end of the pass is the last moment to cancel before anything is written.
    if (canceled || (job.progress && !job.progress(1.0))) return std::nullopt;
    return *std::max_element(peaks.begin(), peaks.end());
}

namespace {

// Writes all of out at offset: 0, or the system's reason when the file took less.
int WriteAt(int fd, const unsigned char* out, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, out, size, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;  // a regular file that takes nothing and says nothing
        out += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return 0;
}

// The reason a stdio call on the calling thread failed.
int StreamError() { return errno != 0 ? errno : EIO; }

// Into a regular file every thread writes the chunks it encoded at their own
// places: no thread waits for another, nothing is handed over.
WriteResult WriteSamplesAt(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                           std::uint16_t bytes, int fd, off_t start, int& systemError)
{
    const std::uint64_t chunks = ChunkCount(job, memory);
    const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(chunks, 1, memory.blocks.size()));
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> failed{false};
    std::atomic<int> failure{0};  // the first failing write's reason
    std::atomic<bool> canceled{false};
    auto work = [&](unsigned t) {
        unsigned char* out = memory.slots[t].get();
        for (std::uint64_t chunk = next++; chunk < chunks; chunk = next++) {
            const std::size_t size = EncodeChunk(job, memory, chunk, memory.blocks[t].get(), format, amp, bytes, out);
            const auto offset = static_cast<off_t>(start + chunk * memory.chunkSamples * bytes);
            if (const int error = WriteAt(fd, out, size, offset); error != 0) {
                int none = 0;
                failure.compare_exchange_strong(none, error);
                failed = true;
                next = chunks;  // nothing more is written
                return;
            }
            ++done;
            if (t == 0 && !GoOn(job, done.load(), chunks)) {
                canceled = true;
                next = chunks;
            }
        }
    };
    StartHelpers(threads, work, memory.helpers);
    work(0u);
    JoinAll(memory.helpers);
    if (failed) {
        systemError = failure;
        return WriteResult::Failed;
    }
    return canceled ? WriteResult::Canceled : WriteResult::Written;
}

WriteResult WriteAllSamples(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                            std::uint16_t bytes, std::FILE* stream, int& systemError);

}  // namespace

WriteResult WriteSamples(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                         std::uint16_t bytes, std::FILE* stream, int* systemError)
{
    int error = 0;
    const WriteResult result = WriteAllSamples(job, memory, format, amp, bytes, stream, error);
    if (systemError != nullptr) *systemError = error;
    // Everything is written: the last report can no longer cancel anything.
    if (result == WriteResult::Written && job.progress) job.progress(1.0);
    return result;
}

namespace {

WriteResult WriteAllSamples(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                            std::uint16_t bytes, std::FILE* stream, int& systemError)
{
    const std::uint64_t chunks = ChunkCount(job, memory);
    if (chunks == 0) return WriteResult::Written;
    auto failed = [&systemError] {
        systemError = StreamError();
        return WriteResult::Failed;
    };
    // What the stream holds (the header) goes out first; a regular file then
    // takes the samples by position, and the stream is left at their end.
    errno = 0;
    if (std::fflush(stream) != 0) return failed();
    const int fd = ::fileno(stream);
    struct stat status {};
    const off_t start = ::ftello(stream);
    // A descriptor opened for appending would put every chunk at the end, whatever its place.
    const bool appending = fd >= 0 && (::fcntl(fd, F_GETFL) & O_APPEND) != 0;
    if (fd >= 0 && !appending && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && start >= 0) {
        const WriteResult result = WriteSamplesAt(job, memory, format, amp, bytes, fd, start, systemError);
        const auto end = static_cast<off_t>(start + static_cast<std::uint64_t>(job.samples) * bytes);
        if (result == WriteResult::Written && ::fseeko(stream, end, SEEK_SET) != 0) return failed();
        return result;
    }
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
    bool stopped = false;  // a write failed or the render was canceled

    auto work = [&](unsigned t) {
        for (;;) {
            std::uint64_t chunk = 0;
            {
                std::unique_lock lock(mutex);
                if (stopped || nextToClaim >= chunks) return;
                chunk = nextToClaim++;
                changed.wait(lock, [&] { return stopped || chunk < nextToWrite + slots; });
                if (stopped) return;
            }
            const std::size_t size = EncodeChunk(job, memory, chunk, memory.blocks[t - 1].get(), format, amp,
                                                 bytes, memory.slots[chunk % slots].get());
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
            unsigned char* out = memory.slots[0].get();
            const std::size_t size =
                EncodeChunk(job, memory, chunk, memory.blocks[0].get(), format, amp, bytes, out);
            errno = 0;
            if (std::fwrite(out, 1, size, stream) != size) return failed();
            if (!GoOn(job, chunk + 1, chunks)) return WriteResult::Canceled;
        }
        return WriteResult::Written;
    }
    WriteResult result = WriteResult::Written;
    for (std::uint64_t chunk = 0; chunk < chunks && result == WriteResult::Written; ++chunk) {
        std::size_t size = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return filled[chunk % slots] != 0; });
            size = filled[chunk % slots];
        }
        errno = 0;
        if (std::fwrite(memory.slots[chunk % slots].get(), 1, size, stream) != size) {
            result = failed();
        } else if (!GoOn(job, chunk + 1, chunks)) {
            result = WriteResult::Canceled;
        }
        {
            std::lock_guard lock(mutex);
            filled[chunk % slots] = 0;
            ++nextToWrite;
            stopped = result != WriteResult::Written;
        }
        changed.notify_all();
    }
    JoinAll(threads);
    return result;
}

}  // namespace
