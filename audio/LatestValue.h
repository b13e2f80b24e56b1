// The newest of a stream of values, handed from one thread to one other
// without a lock: three slots, the writer filling its own and swapping it
// with the middle one, the reader swapping the middle one for its own when
// something new is there. Neither side waits, allocates or makes a system
// call, whatever the other is doing, so the audio device's thread may read;
// values the reader had no time for are skipped, never half-read.
#pragma once

#include <array>
#include <atomic>
#include <type_traits>

template <typename T>
class LatestValue {
    static_assert(std::is_trivially_copyable_v<T>, "copied whole between threads, without a constructor");

public:
    /// The writer's side: value becomes the newest.
    void Write(const T& value) noexcept
    {
        slots_[back_] = value;
        // Released: a reader that takes this slot sees all of the value.
        back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex;
    }

    /// The reader's side: the newest value written since the last Take, or
    /// null. It stays valid until the next Take.
    const T* Take() noexcept
    {
        if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return nullptr;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return &slots_[front_];
    }

private:
    static constexpr unsigned kIndex = 3;
    static constexpr unsigned kFresh = 4;
    std::array<T, 3> slots_{};
    unsigned back_ = 0;   // the writer's
    unsigned front_ = 2;  // the reader's
    alignas(64) std::atomic<unsigned> middle_{1};
};
