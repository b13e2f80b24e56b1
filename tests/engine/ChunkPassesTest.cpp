// How many threads a pass takes when asked for as many as its work is worth:
// a short pass stays on the calling thread, a long one spreads over the cores.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "ChunkPasses.h"

namespace {

// The threads that took chunks of a pass, and a way for the calling thread
// to wait until some other thread has taken one.
class ThreadsSeen {
public:
    void Took()
    {
        std::lock_guard lock(mutex_);
        ids_.insert(std::this_thread::get_id());
        changed_.notify_all();
    }
    bool WaitForAnother(std::thread::id self, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] {
            return ids_.size() > 1 || (ids_.size() == 1 && !ids_.contains(self));
        });
    }
    std::size_t Count()
    {
        std::lock_guard lock(mutex_);
        return ids_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::thread::id> ids_;
};

TEST(ChunkPassesTest, AShortPassStaysOnTheCallingThread)
{
    // Three chunks of no work: after the first the pass may start helpers,
    // one for every 20 ms of work left, and so none unless the machine held
    // that chunk up for 10 ms. The calling thread then holds on to its second
    // chunk a while, long enough for a helper, had one been started, to take
    // the third.
    ChunkMemory memory(kThreadsAsWorthy, 16);
    if (memory.threads < 2) GTEST_SKIP() << "one core";
    const std::thread::id caller = std::this_thread::get_id();
    ThreadsSeen seen;
    const auto began = std::chrono::steady_clock::now();
    std::chrono::duration<double> firstChunk{0.0};
    const std::optional<double> peak = PeakOfChunks(
        3, memory,
        [&](unsigned, std::uint64_t chunk, double largest) {
            seen.Took();
            if (chunk == 1 && std::this_thread::get_id() == caller) {
                firstChunk = std::chrono::steady_clock::now() - began;  // what the pass timed, and more
                seen.WaitForAnother(caller, std::chrono::milliseconds(200));
            }
            return std::max(largest, static_cast<double>(chunk));
        },
        {});
    ASSERT_TRUE(peak.has_value());
    EXPECT_EQ(*peak, 2.0);
    if (firstChunk >= std::chrono::milliseconds(10)) {
        GTEST_SKIP() << "the machine held the first chunk up for " << firstChunk.count() << " s";
    }
    EXPECT_EQ(seen.Count(), 1u);
}

TEST(ChunkPassesTest, ALongPassSpreadsOverTheCores)
{
    ChunkMemory memory(kThreadsAsWorthy, 16);
    if (memory.threads < 2) GTEST_SKIP() << "one core";
    const std::thread::id caller = std::this_thread::get_id();
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "into a stream" : "into a file");
        ThreadsSeen seen;
        bool helped = true;
        // The first chunk takes long enough for many helpers to be worth it;
        // after it the calling thread waits for a helper to take one (in a stream
        // the calling thread writes while helpers encode).
        auto encode = [&](unsigned, std::uint64_t chunk, unsigned char* out) {
            seen.Took();
            if (chunk == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (chunk != 0 && std::this_thread::get_id() == caller && !seen.WaitForAnother(caller)) helped = false;
            for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(chunk);
            return std::size_t{16};
        };
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* into = stream ? ::open_memstream(&bytes, &size) : file;
        int error = 0;
        EXPECT_EQ(WriteChunks(16, 16, 256, memory, encode, {}, into, error), WriteResult::Written);
        EXPECT_TRUE(helped) << "no helper took a chunk";
        EXPECT_GT(seen.Count(), 1u);
        if (stream) {
            std::fclose(into);
            ASSERT_EQ(size, 256u);
            for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], static_cast<char>(i / 16)) << "byte " << i;
            std::free(bytes);
        }
        std::fclose(file);
    }
}

}  // namespace
