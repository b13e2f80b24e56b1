#include "AudioFeed.h"

#include <algorithm>
#include <cstring>

AudioFeed::AudioFeed(std::function<void()> endReached) : endReached_(std::move(endReached))
{
    for (auto& block : blocks_) block.resize(kBlockBytes);
}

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
    silence_ = source_.Format().bits == 8 ? 0x80 : 0x00;  // the zero level of unsigned 8-bit samples
    feeder_ = std::thread([this] { Feed(); });
    Seek(0);
    return true;
}

bool AudioFeed::NeedsReading() const
{
    return !readFailed_ && readPosition_ < Length() && held_[fillBlock_] == 0;
}

void AudioFeed::Feed()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || NeedsReading() || (ended_ && !endReported_); });
        if (quit_) return;
        if (ended_ && !endReported_) {
            endReported_ = true;
            lock.unlock();
            endReached_();
            lock.lock();
            continue;
        }
        // The block being read is empty, so the audio thread does not touch
        // it, and Seek waits until the read is over: it is read unlocked.
        const std::size_t block = fillBlock_;
        const std::uint32_t offset = readPosition_;
        const std::size_t wanted = std::min<std::size_t>(kBlockBytes, Length() - offset);
        reading_ = true;
        lock.unlock();
        const std::size_t got = source_.Read(offset, blocks_[block].data(), wanted);
        lock.lock();
        reading_ = false;
        if (got == wanted) {
            held_[block] = got;
            readPosition_ += static_cast<std::uint32_t>(got);
            fillBlock_ = (block + 1) % kBlocks;
        } else {
            readFailed_ = true;
        }
        changed_.notify_all();
    }
}

void AudioFeed::Fill(std::uint8_t* out, std::size_t bytes) noexcept
{
    std::lock_guard lock(mutex_);
    std::size_t done = 0;
    bool freed = false;
    while (done < bytes && held_[playBlock_] != 0) {
        const std::size_t n = std::min(bytes - done, held_[playBlock_] - playOffset_);
        std::memcpy(out + done, blocks_[playBlock_].data() + playOffset_, n);
        done += n;
        playOffset_ += n;
        position_ += static_cast<std::uint32_t>(n);
        if (playOffset_ == held_[playBlock_]) {
            held_[playBlock_] = 0;
            playOffset_ = 0;
            playBlock_ = (playBlock_ + 1) % kBlocks;
            freed = true;
        }
    }
    if (done < bytes) {
        std::memset(out + done, silence_, bytes - done);
        // Out of sound: the end, or the end of what could be read. Otherwise
        // the feeder is late and silence fills in until it catches up.
        if (!ended_ && !reading_ && (position_ >= Length() || readFailed_)) {
            ended_ = true;
            freed = true;
        }
    }
    if (freed) changed_.notify_all();
}

void AudioFeed::Seek(std::uint32_t position)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !reading_; });
    held_.fill(0);
    playBlock_ = playOffset_ = fillBlock_ = 0;
    position_ = readPosition_ = std::min(position, Length());
    readFailed_ = ended_ = endReported_ = false;
    changed_.notify_all();
    // Playing starts with sound, not with the silence of a late feeder.
    changed_.wait(lock, [this] { return held_[0] != 0 || readFailed_ || readPosition_ >= Length(); });
}

std::uint32_t AudioFeed::Position() const
{
    std::lock_guard lock(mutex_);
    return position_;
}

bool AudioFeed::Ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}
