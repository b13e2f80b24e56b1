#include "AudioFeed.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// The ring's bounds whatever the file claims: a header with an absurd rate
// must not make us allocate gigabytes, nor a tiny one leave no room to read ahead.
constexpr std::size_t kMinRingBytes = 4 * 1024;
constexpr std::size_t kMaxRingBytes = 1024 * 1024;

// The feeder tops the ring up when a quarter of it has been played...
constexpr double kTopUpFraction = 0.25;
// ... and, once everything is read, looks this often for the end, which
// is when the window's player pauses the device.
constexpr auto kEndLook = 5ms;

}  // namespace

AudioFeed::AudioFeed(std::function<void()> endReached) : endReached_(std::move(endReached)) {}

AudioFeed::~AudioFeed()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (feeder_.joinable()) feeder_.join();
}

bool AudioFeed::Open(const std::string& path, std::string& failure)
{
    if (!source_.Open(path, failure)) return false;
    const WaveFormat& format = source_.Format();
    silence_ = format.bits == 8 ? 0x80 : 0x00;  // the zero level of unsigned 8-bit samples
    const std::size_t frameBytes = format.channels * (format.bits / 8u);
    bytesPerSecond_ = static_cast<double>(format.rate) * frameBytes;
    std::size_t ringBytes = static_cast<std::size_t>(bytesPerSecond_ * kReadAheadSeconds);
    ringBytes = std::clamp(ringBytes, kMinRingBytes, kMaxRingBytes);
    ring_ = std::make_unique<ByteRing>(ringBytes - ringBytes % frameBytes);  // whole frames at the wrap
    feeder_ = std::thread([this] { Feed(); });
    Seek(0);
    return true;
}

void AudioFeed::TopUp()
{
    // Called with mutex_ held: Seek waits until a read is over. The file is
    // read straight into the ring's free space, in at most two pieces.
    while (!sourceDone_.load(std::memory_order_relaxed)) {
        const std::span<std::uint8_t> free = ring_->Writable();
        if (free.empty()) return;
        const std::size_t wanted = std::min<std::size_t>(free.size(), Length() - readPosition_);
        const std::size_t got = source_.Read(readPosition_, free.data(), wanted);
        ring_->Publish(got);
        readPosition_ += static_cast<std::uint32_t>(got);
        // Everything is in the ring, or all that could be read: the sound ends there.
        if (got < wanted || readPosition_ >= Length()) sourceDone_.store(true, std::memory_order_release);
    }
}

std::chrono::nanoseconds AudioFeed::NextLook() const
{
    // How long the device takes to play what lies above the level at which to
    // look again: a quarter of the ring below full while reading; empty after.
    const double held = static_cast<double>(ring_->Held());
    const bool done = sourceDone_.load(std::memory_order_relaxed);
    const double above = done ? held : held - (1.0 - kTopUpFraction) * static_cast<double>(ring_->Capacity());
    const auto until = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::max(above, 0.0) / bytesPerSecond_));
    return std::max<std::chrono::nanoseconds>(until, kEndLook);
}

void AudioFeed::Feed()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (ended_.load(std::memory_order_acquire) && !endReported_) {
            endReported_ = true;
            lock.unlock();
            endReached_();
            lock.lock();
            continue;
        }
        TopUp();
        // Nothing will change until someone says so: the device takes no
        // sound, or the end has been reported.
        if (!playing_ || endReported_) {
            changed_.wait(lock);
        } else {
            changed_.wait_for(lock, NextLook());
        }
    }
}

void AudioFeed::Fill(std::uint8_t* out, std::size_t bytes) noexcept
{
    requests_.fetch_add(1, std::memory_order_relaxed);
    // Read before the ring: once the source is done, the ring holds its last bytes.
    const bool done = sourceDone_.load(std::memory_order_acquire);
    const std::size_t got = ring_->Read(out, bytes);
    if (got < bytes) std::memset(out + got, silence_, bytes - got);
    // The end once everything was read and the ring has given its last byte;
    // otherwise, when short, the feeder is late and silence fills in until it
    // catches up. Told before the position: whoever sees the last position
    // sees the end too.
    if (done && ring_->Held() == 0) ended_.store(true, std::memory_order_relaxed);
    position_.store(position_.load(std::memory_order_relaxed) + static_cast<std::uint32_t>(got),
                    std::memory_order_release);
}

std::size_t AudioFeed::Take(std::uint8_t* out, std::size_t bytes) noexcept
{
    const std::size_t got = ring_->Read(out, bytes);
    position_.store(position_.load(std::memory_order_relaxed) + static_cast<std::uint32_t>(got),
                    std::memory_order_release);
    return got;
}

bool AudioFeed::AllTaken() const noexcept
{
    // The source first: once it is done, the ring holds its last bytes.
    return sourceDone_.load(std::memory_order_acquire) && ring_->Held() == 0;
}

void AudioFeed::MarkPlayedOut()
{
    {
        std::lock_guard lock(mutex_);
        ended_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

void AudioFeed::Seek(std::uint32_t position)
{
    std::unique_lock lock(mutex_);
    // Holding the lock, the feeder is not reading; the device does not read either.
    ring_->Clear();
    readPosition_ = std::min(position, Length());
    position_.store(readPosition_, std::memory_order_relaxed);
    sourceDone_.store(readPosition_ >= Length(), std::memory_order_relaxed);
    ended_.store(false, std::memory_order_relaxed);
    endReported_ = false;
    // Playing starts with sound, not with the silence of a late feeder.
    TopUp();
    changed_.notify_all();
}

void AudioFeed::SetPlaying(bool playing)
{
    {
        std::lock_guard lock(mutex_);
        playing_ = playing;
    }
    changed_.notify_all();
}
