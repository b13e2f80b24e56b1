// Rounds of work in order over several threads: a failure on any thread ends
// them on every thread and reaches the caller; no later round is handed over.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "InRounds.h"

namespace {

TEST(InRounds, EveryBlockOnceAndTheRoundsInOrder)
{
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> done(20);
        std::vector<std::pair<std::uint64_t, unsigned>> rounds;
        InRounds(threads, done.size(), [&](unsigned, std::uint64_t block) { ++done[block]; },
                 [&](std::uint64_t first, unsigned count) {
                     // Every block of the round is done when it is handed over.
                     for (std::uint64_t b = first; b < first + count; ++b) EXPECT_EQ(done[b].load(), 1);
                     rounds.emplace_back(first, count);
                     return true;
                 });
        for (const auto& d : done) EXPECT_EQ(d.load(), 1);
        std::uint64_t next = 0;
        for (const auto& [first, count] : rounds) {
            EXPECT_EQ(first, next);
            next = first + count;
        }
        EXPECT_EQ(next, done.size());
    }
}

TEST(InRounds, AFailureEndsEveryThreadAndIsThrownToTheCaller)
{
    struct Case {
        const char* what;
        std::uint64_t failingBlock;  // in work; or, past the blocks, in after's second round
    };
    for (const Case c : {Case{"on the calling thread", 4}, Case{"on a helper", 6}, Case{"in after", 100}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint64_t> handed;
        std::atomic<std::uint64_t> worked{0};
        EXPECT_THROW(InRounds(
                         4, 40,
                         [&](unsigned, std::uint64_t block) {
                             if (block == c.failingBlock) throw std::bad_alloc();
                             ++worked;
                         },
                         [&](std::uint64_t first, unsigned) {
                             if (c.failingBlock >= 40 && first == 4) throw std::runtime_error("a write");
                             handed.push_back(first);
                             return true;
                         }),
                     std::exception);
        EXPECT_EQ(handed, std::vector<std::uint64_t>{0}) << "the round that failed is not handed over";
        EXPECT_LE(worked.load(), 8u) << "no round begun after the failure";
    }
}

}  // namespace
