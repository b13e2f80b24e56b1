#include "ChunkPasses.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// Encoded chunks in flight per thread: one being filled, one waiting to be written.
constexpr std::size_t kSlotsPerThread = 2;

// Reports the chunks done so far, short of the whole pass (which is reported
// once, at its end); false when the report asked to cancel.
bool GoOn(const ChunkProgress& progress, std::uint64_t done, std::uint64_t chunks)
{
    return !progress || done >= chunks || progress(static_cast<double>(done) / static_cast<double>(chunks));
}

// Starts work(t) on helper threads t = 1 … wanted - 1 into helpers, whose
// capacity was reserved. A thread the system refuses (no thread, or no memory
// for one) is simply not there: the work is shared out by the chunks claimed.
template <typename Work>
void StartHelpers(unsigned wanted, Work& work, ChunkMemory& memory)
{
    std::vector<std::thread>& helpers = memory.helpers;
    helpers.clear();
    for (unsigned t = 1; t < wanted && helpers.size() < helpers.capacity(); ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (const std::exception&) {
            break;
        }
    }
    memory.helpersStarted = helpers.size();
}

// Every started thread is joined on every path, so none outlives the render.
void JoinAll(std::vector<std::thread>& threads)
{
    for (std::thread& thread : threads) thread.join();
    threads.clear();
}

unsigned ThreadsFor(std::uint64_t chunks, const ChunkMemory& memory)
{
    return static_cast<unsigned>(std::clamp<std::uint64_t>(chunks, 1, memory.threads));
}

// Times the calling thread's first chunk, so that a pass starts as many
// threads as its work is worth and no more.
class FirstChunkClock {
public:
    FirstChunkClock() : began_(std::chrono::steady_clock::now()) {}
    /// Threads for the pass (the calling one included) once one of its chunks
    /// is done and left remain, each as long as that one.
    unsigned Threads(std::uint64_t left, const ChunkMemory& memory) const
    {
        const auto most = static_cast<double>(ThreadsFor(left + 1, memory) - 1);
        if (!memory.asWorthy || memory.workPerHelper <= std::chrono::duration<double>::zero()) {
            return 1 + static_cast<unsigned>(most);
        }
        const std::chrono::duration<double> first = std::chrono::steady_clock::now() - began_;
        const double helpers = first * static_cast<double>(left) / memory.workPerHelper;
        return 1 + static_cast<unsigned>(std::clamp(helpers, 0.0, most));
    }

private:
    std::chrono::steady_clock::time_point began_;
};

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

using Encode = std::function<std::size_t(unsigned, std::uint64_t, unsigned char*)>;

// Into a regular file every thread writes the chunks it encoded at their own
// places: no thread waits for another, nothing is handed over.
WriteResult WriteChunksAt(std::uint64_t chunks, std::uint64_t chunkBytes, ChunkMemory& memory, const Encode& encode,
                          const ChunkProgress& progress, int fd, off_t start, int& systemError)
{
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> failed{false};
    std::atomic<int> failure{0};  // the first failing write's reason
    std::atomic<bool> canceled{false};
    // Told of every chunk written and of every helper that ends, so that the
    // calling thread can report while the helpers finish.
    std::atomic<std::uint64_t> events{0};
    std::atomic<std::size_t> helpersLeft{0};
    auto tell = [&events] {
        events.fetch_add(1);
        events.notify_all();
    };
    // At most most chunks for thread t (a helper: as many as are left).
    auto take = [&](unsigned t, std::uint64_t most) {
        unsigned char* out = memory.slots[t].get();
        for (std::uint64_t taken = 0, chunk = 0; taken < most && (chunk = next++) < chunks; ++taken) {
            const std::size_t size = encode(t, chunk, out);
            const auto offset = static_cast<off_t>(start + chunk * chunkBytes);
            if (const int error = WriteAt(fd, out, size, offset); error != 0) {
                int none = 0;
                failure.compare_exchange_strong(none, error);
                failed = true;
                next = chunks;  // nothing more is written
                break;
            }
            ++done;
            if (t != 0) tell();
            if (t == 0 && !GoOn(progress, done.load(), chunks)) {
                canceled = true;
                next = chunks;
            }
        }
        if (t != 0) {
            --helpersLeft;
            tell();
        }
    };
    auto work = [&](unsigned t) { take(t, chunks); };
    // The first chunk alone, to learn how many threads the rest is worth.
    const FirstChunkClock clock;
    take(0u, 1);
    const unsigned threads = chunks > 1 && !failed && !canceled ? clock.Threads(chunks - 1, memory) : 1;
    helpersLeft = threads - 1;  // as many as are asked for; those refused are let off below
    StartHelpers(threads, work, memory);
    helpersLeft -= threads - 1 - memory.helpers.size();
    work(0u);
    // With nothing left to claim this thread goes on reporting as the helpers
    // finish: on many cores it may have claimed few chunks, or none, and a
    // cancel must still stop the render before its end can no longer cancel.
    for (;;) {
        const std::uint64_t seen = events.load();
        if (helpersLeft.load() == 0) break;
        if (!canceled && !failed && !GoOn(progress, done.load(), chunks)) {
            canceled = true;
            next = chunks;
        }
        events.wait(seen);
    }
    JoinAll(memory.helpers);
    if (failed) {
        systemError = failure;
        return WriteResult::Failed;
    }
    return canceled ? WriteResult::Canceled : WriteResult::Written;
}

// Workers encode chunks into a ring of slots; the calling thread writes them
// from there strictly in order. A worker waits while its slot still holds an
// unwritten chunk, which bounds the memory in flight.
WriteResult WriteChunksInOrder(std::uint64_t chunks, ChunkMemory& memory, const Encode& encode,
                               const ChunkProgress& progress, std::FILE* stream, int& systemError)
{
    auto failed = [&systemError] {
        systemError = StreamError();
        return WriteResult::Failed;
    };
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
            const std::size_t size = encode(t - 1, chunk, memory.slots[chunk % slots].get());
            {
                std::lock_guard lock(mutex);
                filled[chunk % slots] = size;
            }
            changed.notify_all();
        }
    };

    // This thread alone encodes and writes chunk 0, and so learns how many
    // workers the rest is worth; workers are threads 1 … n. With none worth
    // it, or none to be had, this thread does it all.
    const FirstChunkClock clock;
    std::vector<std::thread>& threads = memory.helpers;
    threads.clear();
    memory.helpersStarted = 0;
    for (std::uint64_t chunk = 0; chunk < chunks; ++chunk) {
        unsigned char* out = memory.slots[0].get();
        const std::size_t size = encode(0, chunk, out);
        errno = 0;
        if (std::fwrite(out, 1, size, stream) != size) return failed();
        if (!GoOn(progress, chunk + 1, chunks)) return WriteResult::Canceled;
        if (chunk == 0 && chunks > 1) {
            const unsigned workers = clock.Threads(chunks - 1, memory);
            if (workers > 1) {
                nextToClaim = nextToWrite = 1;
                StartHelpers(workers + 1, work, memory);
            }
        }
        if (!threads.empty()) break;
    }
    if (threads.empty()) return WriteResult::Written;
    WriteResult result = WriteResult::Written;
    for (std::uint64_t chunk = 1; chunk < chunks && result == WriteResult::Written; ++chunk) {
        std::size_t size = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return filled[chunk % slots] != 0; });
            size = filled[chunk % slots];
        }
        errno = 0;
        if (std::fwrite(memory.slots[chunk % slots].get(), 1, size, stream) != size) {
            result = failed();
        } else if (!GoOn(progress, chunk + 1, chunks)) {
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

ChunkMemory::ChunkMemory(unsigned threadCount, std::size_t chunkBytes)
    : threads(threadCount == kThreadsAsWorthy ? std::max(1u, std::thread::hardware_concurrency())
                                              : threadCount),
      asWorthy(threadCount == kThreadsAsWorthy),
      filled(kSlotsPerThread * threads, 0), peaks(threads, 0.0)
{
    slots.reserve(filled.size());
    for (std::size_t k = 0; k < filled.size(); ++k) {
        slots.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkBytes));
    }
    // Writing to a stream runs one worker per scratch besides the writing thread.
    helpers.reserve(threads + 1);
}

std::optional<double> PeakOfChunks(std::uint64_t chunks, ChunkMemory& memory,
                                   const std::function<double(unsigned, std::uint64_t, double)>& peakOf,
                                   const ChunkProgress& progress)
{
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> canceled{false};
    std::vector<double>& peaks = memory.peaks;
    std::fill(peaks.begin(), peaks.end(), 0.0);
    // At most most chunks for thread t (a helper: as many as are left).
    auto take = [&](unsigned t, std::uint64_t most) {
        double peak = peaks[t];
        for (std::uint64_t taken = 0, chunk = 0; taken < most && (chunk = next++) < chunks; ++taken) {
            peak = peakOf(t, chunk, peak);
            // The calling thread reports; a cancel makes every thread stop claiming.
            if (t == 0 && !GoOn(progress, std::min(next.load(), chunks), chunks)) {
                canceled = true;
                next = chunks;
            }
        }
        peaks[t] = peak;
    };
    auto work = [&](unsigned t) { take(t, chunks); };
    // The first chunk alone, to learn how many threads the rest is worth.
    const FirstChunkClock clock;
    take(0u, 1);
    StartHelpers(chunks > 1 && !canceled ? clock.Threads(chunks - 1, memory) : 1, work, memory);
    work(0u);
    JoinAll(memory.helpers);
    if (canceled || (progress && !progress(1.0))) return std::nullopt;
    return *std::max_element(peaks.begin(), peaks.end());
}

namespace {

WriteResult WriteAllChunks(std::uint64_t chunks, std::uint64_t chunkBytes, std::uint64_t totalBytes,
                           ChunkMemory& memory, const Encode& encode, const ChunkProgress& progress, std::FILE* stream,
                           int& systemError)
{
    if (chunks == 0) return WriteResult::Written;
    // What the stream holds (the header) goes out first; a regular file then
    // takes the samples by position, and the stream is left at their end.
    errno = 0;
    if (std::fflush(stream) != 0) {
        systemError = StreamError();
        return WriteResult::Failed;
    }
    const int fd = ::fileno(stream);
    struct stat status {};
    const off_t start = ::ftello(stream);
    // A descriptor opened for appending would put every chunk at the end, whatever its place.
    const bool appending = fd >= 0 && (::fcntl(fd, F_GETFL) & O_APPEND) != 0;
    if (fd >= 0 && !appending && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && start >= 0) {
        const WriteResult result = WriteChunksAt(chunks, chunkBytes, memory, encode, progress, fd, start, systemError);
        if (result != WriteResult::Written) return result;
        if (::fseeko(stream, static_cast<off_t>(start + totalBytes), SEEK_SET) != 0) {
            systemError = StreamError();
            return WriteResult::Failed;
        }
        return result;
    }
    return WriteChunksInOrder(chunks, memory, encode, progress, stream, systemError);
}

}  // namespace

WriteResult WriteChunks(std::uint64_t chunks, std::uint64_t chunkBytes, std::uint64_t totalBytes, ChunkMemory& memory,
                        const Encode& encode, const ChunkProgress& progress, std::FILE* stream, int& systemError)
{
    const WriteResult result =
        WriteAllChunks(chunks, chunkBytes, totalBytes, memory, encode, progress, stream, systemError);
    if (result == WriteResult::Written && progress) progress(1.0);
    return result;
}
