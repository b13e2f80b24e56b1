// How many threads a pass takes when asked for as many as its work is worth:
// none besides the calling one when the work left is short of a helper's
// share, every one there is room for when it is not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ChunkPasses.h"

namespace {

// 16 chunks of 16 bytes, chunk k all k, into a file or a stream: the helpers
// the pass started, after checking the bytes of the stream.
std::size_t HelpersOfAWrite(ChunkMemory& memory, bool stream)
{
    auto encode = [](unsigned, std::uint64_t chunk, unsigned char* out) {
        for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(chunk);
        return std::size_t{16};
    };
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* into = stream ? ::open_memstream(&bytes, &size) : std::tmpfile();
    EXPECT_NE(into, nullptr);
    if (into == nullptr) return 0;
    int error = 0;
    EXPECT_EQ(WriteChunks(16, 16, 256, memory, encode, {}, into, error), WriteResult::Written);
    std::fclose(into);
    if (stream) {
        EXPECT_EQ(size, 256u);
        for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(bytes[i], static_cast<char>(i / 16)) << "byte " << i;
        std::free(bytes);
    }
    return memory.helpersStarted;
}

std::size_t HelpersOfAPeak(ChunkMemory& memory)
{
    const std::optional<double> peak = PeakOfChunks(
        16, memory, [](unsigned, std::uint64_t chunk, double largest) { return std::max(largest, double(chunk)); },
        {});
    EXPECT_EQ(peak, 15.0);
    return memory.helpersStarted;
}

TEST(ChunkPassesTest, APassStartsTheHelpersItsWorkIsWorth)
{
    ChunkMemory memory(kThreadsAsWorthy, 16);
    if (memory.threads < 2) GTEST_SKIP() << "one core";
    // Every chunk's work would have to be a year long for one helper to be worth it.
    memory.workPerHelper = std::chrono::hours(24 * 365 * 15);
    EXPECT_EQ(HelpersOfAPeak(memory), 0u);
    EXPECT_EQ(HelpersOfAWrite(memory, false), 0u) << "into a file";
    EXPECT_EQ(HelpersOfAWrite(memory, true), 0u) << "into a stream";
    // Any work at all is worth every helper: as many as there is room for
    // among the 15 chunks after the first (into a stream, helpers encode
    // while the calling thread writes).
    memory.workPerHelper = std::chrono::duration<double>::zero();
    const std::size_t room = std::min<std::size_t>(memory.threads - 1, 15);
    EXPECT_EQ(HelpersOfAPeak(memory), room);
    EXPECT_EQ(HelpersOfAWrite(memory, false), room) << "into a file";
    EXPECT_EQ(HelpersOfAWrite(memory, true), std::min<std::size_t>(memory.threads, 15)) << "into a stream";
}

TEST(ChunkPassesTest, AnAskedNumberOfThreadsIsTakenWhateverTheWork)
{
    ChunkMemory memory(3, 16);
    memory.workPerHelper = std::chrono::hours(24 * 365 * 15);
    EXPECT_EQ(HelpersOfAPeak(memory), 2u);
    EXPECT_EQ(HelpersOfAWrite(memory, false), 2u) << "into a file";
    EXPECT_EQ(HelpersOfAWrite(memory, true), 3u) << "into a stream";
}

}  // namespace
