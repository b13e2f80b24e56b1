#include "ByteRing.h"

#include <algorithm>
#include <cstring>

ByteRing::ByteRing(std::size_t capacity)
    : bytes_(std::make_unique<std::uint8_t[]>(std::max<std::size_t>(capacity, 1))),
      capacity_(std::max<std::size_t>(capacity, 1))
{
}

std::span<std::uint8_t> ByteRing::Writable() const noexcept
{
    // The writer's own counter needs no ordering; the reader's is acquired so
    // that the bytes it has finished copying out are not overwritten early.
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    const std::size_t free = capacity_ - static_cast<std::size_t>(written - read);
    const std::size_t at = static_cast<std::size_t>(written % capacity_);
    return {bytes_.get() + at, std::min(free, capacity_ - at)};
}

void ByteRing::Publish(std::size_t count) noexcept
{
    // Released: the reader that sees the new count sees the bytes too.
    written_.store(written_.load(std::memory_order_relaxed) + count, std::memory_order_release);
}

std::size_t ByteRing::Read(std::uint8_t* out, std::size_t count) noexcept
{
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, static_cast<std::size_t>(written - read));
    const std::size_t at = static_cast<std::size_t>(read % capacity_);
    const std::size_t first = std::min(n, capacity_ - at);
    std::memcpy(out, bytes_.get() + at, first);
    std::memcpy(out + first, bytes_.get(), n - first);
    // Released: the writer that sees the space freed finds the copy done.
    read_.store(read + n, std::memory_order_release);
    return n;
}

std::size_t ByteRing::Held() const noexcept
{
    // Read before written: both only grow, so this never comes out negative.
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    return static_cast<std::size_t>(written - read);
}

void ByteRing::Clear() noexcept
{
    read_.store(0, std::memory_order_relaxed);
    written_.store(0, std::memory_order_relaxed);
}
