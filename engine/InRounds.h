// Rounds of work over the cores, for sounds whose blocks must be written in
// order: each thread takes one block a round, and the calling thread then
// does what must be done in order (write, report) while the others wait.
#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <exception>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

/// Runs work(thread, block) for every block below blocks, on up to wanted
/// threads (the calling one is thread 0), then after(first, count) on the
/// calling thread once a round: the round's blocks are first … first +
/// count - 1, block first + t done by thread t. after returning false ends
/// the rounds.
/// A thread the system refuses to start is not waited for: the rounds are
/// dealt among the threads that did start. An exception thrown by work or
/// after ends the rounds on every thread and is thrown again here, once all
/// of them have stopped; no round after it is handed to after.
template <typename Work, typename After>
void InRounds(unsigned wanted, std::uint64_t blocks, Work work, After after)
{
    wanted = std::max(wanted, 1u);
    unsigned threads = 1;
    // Made for every thread wanted before any starts (they allocate); a
    // thread that does not start is dropped from them.
    std::barrier<> computed(wanted), handled(wanted);
    // A failure may come on any thread while the others work; only the
    // calling thread decides, between the two barriers, that the rounds end,
    // so that every thread reads the same decision after the second one.
    std::atomic<bool> failed{false};
    bool end = false;
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto fail = [&] {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
        failed = true;
    };
    auto run = [&](unsigned me) {
        for (std::uint64_t round = 0; round * threads < blocks; ++round) {
            const std::uint64_t block = round * threads + me;
            if (block < blocks && !failed) {
                try {
                    work(me, block);
                } catch (...) {
                    fail();
                }
            }
            computed.arrive_and_wait();
            if (me == 0) {
                try {
                    const std::uint64_t first = round * threads;
                    const auto count = static_cast<unsigned>(std::min<std::uint64_t>(blocks - first, threads));
                    end = failed || !after(first, count);
                } catch (...) {
                    fail();
                    end = true;
                }
            }
            handled.arrive_and_wait();
            if (end) return;
        }
    };
    // Helpers wait until it is known how many started: the blocks are dealt among those.
    std::latch dealt(1);
    std::vector<std::thread> helpers;
    helpers.reserve(wanted - 1);
    for (unsigned t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back([&, t] {
                dealt.wait();
                run(t);
            });
        } catch (const std::exception&) {  // no thread, or no memory for one
            break;
        }
    }
    threads = static_cast<unsigned>(helpers.size()) + 1;
    for (unsigned missing = threads; missing < wanted; ++missing) {
        computed.arrive_and_drop();
        handled.arrive_and_drop();
    }
    dealt.count_down();
    run(0);
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}
