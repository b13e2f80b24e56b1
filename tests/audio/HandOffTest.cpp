// The lock-free hand-off between the feeder and the device's thread: a writer
// and a reader thread hammering a ring in pieces of uneven sizes must pass
// every byte, once and in order, through rings of awkward sizes; and the feed
// built on it must hand a device that asks faster than the feeder reads the
// whole file, in order, with silence only where the feeder was late.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AudioFeed.h"
#include "ByteRing.h"
#include "TestFiles.h"

namespace {

using namespace std::chrono_literals;

/// The n-th byte of the stream: a sequence that does not repeat with any
/// ring size tried here, so that a byte lost, repeated or overtaken shows.
std::uint8_t StreamByte(std::uint64_t n) { return static_cast<std::uint8_t>((n * 2654435761u) >> 11); }

struct RingCase {
    std::size_t capacity;
    std::size_t largestPiece;  // the largest piece either side moves at once
    std::uint64_t total;       // bytes through the ring: many thousand times round it
};

class HandOff : public testing::TestWithParam<RingCase> {};

TEST_P(HandOff, EveryByteOnceAndInOrder)
{
    const RingCase c = GetParam();
    ByteRing ring(c.capacity);
    const std::uint64_t kTotal = c.total;

    // Set when the reader gives up at its deadline: the writer then stops
    // too, instead of waiting for room that nobody will make.
    std::atomic<bool> readerGaveUp{false};
    std::thread writer([&] {
        std::minstd_rand random(1);
        std::uint64_t written = 0;
        while (written < kTotal && !readerGaveUp.load()) {
            const std::span<std::uint8_t> free = ring.Writable();
            ASSERT_LE(free.size(), c.capacity);
            if (free.empty()) {
                std::this_thread::yield();
                continue;
            }
            const std::size_t want = 1 + random() % c.largestPiece;
            const std::size_t n = std::min<std::uint64_t>({free.size(), want, kTotal - written});
            for (std::size_t i = 0; i < n; ++i) free[i] = StreamByte(written + i);
            ring.Publish(n);
            written += n;
        }
    });

    std::minstd_rand random(2);
    std::vector<std::uint8_t> piece(c.largestPiece);
    std::uint64_t read = 0;
    std::uint64_t wrong = 0;
    std::uint64_t firstWrong = kTotal;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (read < kTotal && std::chrono::steady_clock::now() < deadline) {
        const std::size_t want = 1 + random() % c.largestPiece;
        const std::size_t got = ring.Read(piece.data(), want);
        ASSERT_LE(got, want);
        for (std::size_t i = 0; i < got; ++i) {
            if (piece[i] != StreamByte(read + i)) {
                firstWrong = std::min(firstWrong, read + i);
                ++wrong;
            }
        }
        read += got;
        if (got == 0) std::this_thread::yield();
    }
    readerGaveUp.store(true);
    writer.join();
    EXPECT_EQ(read, kTotal) << "every byte arrived before the deadline";
    EXPECT_EQ(wrong, 0u) << "the first wrong byte is byte " << firstWrong;
    EXPECT_EQ(ring.Held(), 0u);
    std::uint8_t extra = 0;
    EXPECT_EQ(ring.Read(&extra, 1), 0u) << "nothing more than was written";
}

// A ring of one byte, sizes that are no power of two, and pieces larger than
// the ring, so that both sides wrap around at every place.
INSTANTIATE_TEST_SUITE_P(Sizes, HandOff,
                         testing::Values(RingCase{1, 3, 20'000}, RingCase{7, 5, 200'000},
                                         RingCase{64, 64, 4'000'000}, RingCase{4093, 9000, 8'000'000},
                                         RingCase{65536, 1500, 8'000'000}),
                         [](const testing::TestParamInfo<RingCase>& info) {
                             return "capacity" + std::to_string(info.param.capacity) + "_pieces" +
                                    std::to_string(info.param.largestPiece);
                         });

TEST(ByteRingTest, FillsToCapacityAndNoFurther)
{
    ByteRing ring(10);
    std::span<std::uint8_t> free = ring.Writable();
    ASSERT_EQ(free.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) free[i] = static_cast<std::uint8_t>(i);
    ring.Publish(10);
    EXPECT_TRUE(ring.Writable().empty()) << "a full ring offers no space";
    std::uint8_t out[4] = {};
    ASSERT_EQ(ring.Read(out, 4), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0, 1, 2, 3}));
    // The space freed at the start comes back as the piece after the wrap.
    free = ring.Writable();
    EXPECT_EQ(free.size(), 4u);
    EXPECT_EQ(free.data(), ring.Writable().data());
    ring.Clear();
    EXPECT_EQ(ring.Held(), 0u);
    EXPECT_EQ(ring.Writable().size(), 10u);
}

/// An 8-bit WAVE file whose samples are never 0x80, the silence of 8-bit
/// sound: whatever the device gets that is not silence is the file's.
std::vector<std::uint8_t> WriteEightBitFile(const std::filesystem::path& path, std::uint32_t rate, std::size_t count)
{
    std::vector<std::uint8_t> samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint8_t b = StreamByte(n);
        samples[n] = b == 0x80 ? 0x81 : b;
    }
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    std::string file = "RIFF";
    le(file, static_cast<std::uint32_t>(36 + count), 4);
    file += "WAVEfmt ";
    le(file, 16, 4);
    le(file, 1, 2);     // PCM
    le(file, 1, 2);     // mono
    le(file, rate, 4);  // rate
    le(file, rate, 4);  // bytes per second
    le(file, 1, 2);     // bytes per frame
    le(file, 8, 2);     // bits
    file += "data";
    le(file, static_cast<std::uint32_t>(count), 4);
    file.append(samples.begin(), samples.end());
    WriteBytes(path, file);
    return samples;
}

TEST(AudioFeedTest, ADeviceFasterThanTheFeederGetsTheWholeFileInOrder)
{
    // Six times the read-ahead, asked for in device-sized pieces with no
    // pause between them: the ring runs dry again and again.
    ScratchDir dir;
    constexpr std::uint32_t kRate = 8000;
    const auto samples = WriteEightBitFile(dir.Path("t.wav"), kRate,
                                           static_cast<std::size_t>(6 * kRate * AudioFeed::kReadAheadSeconds));
    std::mutex endMutex;
    std::condition_variable endReported;
    int ends = 0;
    AudioFeed feed([&] {
        {
            std::lock_guard lock(endMutex);
            ++ends;
        }
        endReported.notify_all();
    });
    std::string failure;
    ASSERT_TRUE(feed.Open(dir.Path("t.wav").string(), failure)) << failure;
    ASSERT_GE(feed.ReadAheadBytes(), kRate * AudioFeed::kReadAheadSeconds * 0.9);
    feed.SetPlaying(true);

    std::vector<std::uint8_t> heard;
    std::vector<std::uint8_t> buffer(320);  // 40 ms at 8 kHz
    std::size_t silentRequests = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!feed.Ended() && std::chrono::steady_clock::now() < deadline) {
        feed.Fill(buffer.data(), buffer.size());
        bool silent = true;
        for (std::uint8_t b : buffer) {
            if (b != 0x80) {
                heard.push_back(b);
                silent = false;
            }
        }
        if (silent) {
            ++silentRequests;
            std::this_thread::yield();  // the feeder gets the core to catch up
        }
    }
    ASSERT_TRUE(feed.Ended());
    EXPECT_EQ(feed.Position(), feed.Length());
    EXPECT_TRUE(heard == samples) << "heard " << heard.size() << " of " << samples.size() << " samples";
    EXPECT_GT(silentRequests, 0u) << "the device did outrun the feeder";
    {
        std::unique_lock lock(endMutex);
        EXPECT_TRUE(endReported.wait_for(lock, 5s, [&] { return ends > 0; })) << "the end is reported";
        EXPECT_EQ(ends, 1) << "the end is reported once";
    }

    // Seek (with the device not asking) starts again from there, the first part read.
    feed.SetPlaying(false);
    feed.Seek(1000);
    EXPECT_FALSE(feed.Ended());
    EXPECT_EQ(feed.Position(), 1000u);
    feed.Fill(buffer.data(), buffer.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), samples.begin() + 1000)) << "sound at once, from 1000";
}

}  // namespace
