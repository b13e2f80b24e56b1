// A fixed ring of bytes handed from one thread to one other without a lock:
// the writer fills free space and publishes it, the reader copies published
// bytes out and frees them. Each side owns one counter and only reads the
// other's, so neither ever waits, allocates or makes a system call; that is
// what lets the audio device's thread read from it. Plain C++.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class ByteRing {
public:
    /// Allocates capacity bytes (at least one) once; nothing is allocated afterwards.
    explicit ByteRing(std::size_t capacity);
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    std::size_t Capacity() const { return capacity_; }

    // The writer's side.
    /// Free space the writer may fill, as one contiguous piece (the part up to
    /// the ring's end when the free space wraps around; empty when full).
    std::span<std::uint8_t> Writable() const noexcept;
    /// Publishes the first count bytes of what Writable gave, filled by now.
    void Publish(std::size_t count) noexcept;

    // The reader's side.
    /// Copies up to count published bytes into out and frees them; returns how many.
    std::size_t Read(std::uint8_t* out, std::size_t count) noexcept;

    /// Bytes published and not yet read. Exact on either side for what that
    /// side did; the other side may have moved on since.
    std::size_t Held() const noexcept;

    /// Empties the ring. Only while neither side is using it.
    void Clear() noexcept;

private:
    // Counters of bytes ever written and ever read; the ring position is the
    // counter modulo the capacity. Sixty-four bits never wrap in practice.
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_;
    // On separate cache lines: each side writes its own counter all the time.
    alignas(64) std::atomic<std::uint64_t> written_{0};
    alignas(64) std::atomic<std::uint64_t> read_{0};
};
