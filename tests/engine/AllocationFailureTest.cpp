// Memory exhaustion, made to happen on demand: this test program replaces
// every form of operator new and fails the k-th allocation after arming.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <utility>
#include <vector>

#include "LiveSynth.h"
#include "MixRender.h"
#include "LiveTone.h"
#include "SignalSets.h"
#include "ReferenceRender.h"
#include "SineKernels.h"
#include "SynSine.h"
#include "TestFiles.h"
#include "ToneMix.h"

namespace {
// Allocations left before the one that fails; -1: none fails.
std::atomic<long> allocationsUntilFailure{-1};

// True when this allocation is the one armed to fail.
bool FailNow()
{
    long left = allocationsUntilFailure.load();
    while (left >= 0) {
        if (allocationsUntilFailure.compare_exchange_weak(left, left - 1)) return left == 0;
    }
    return false;
}

// Every allocation ever asked for, failed or not.
std::atomic<long> allocations{0};

void* Allocate(std::size_t size, std::size_t alignment = 0)
{
    allocations.fetch_add(1);
    if (FailNow()) return nullptr;
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment = 0)
{
    if (void* p = Allocate(size, alignment)) return p;
    throw std::bad_alloc();
}
}  // namespace

// All of them end in malloc and free, so every pairing of new and delete that
// the program or a library makes stays consistent.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

TEST(AllocationFailure, AllocSynSineReportsWhichArray)
{
    struct Case {
        int failingCall;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {0, -1, "SynSine::AllocSynSine:fSig領域を確保できませんでした(20)\n"},
        {1, -2, "SynSine::AllocSynSine:rSig領域を確保できませんでした(20)\n"},
        {2, -3, "SynSine::AllocSynSine:Mute領域を確保できませんでした(20)\n"},
    };
    for (const Case& c : cases) {
        SynSine set;
        set.SetAmp(0.5);
        CaptureStdout();
        allocationsUntilFailure = c.failingCall;
        EXPECT_EQ(set.AllocSynSine(11025, 16, 0.5, 20, false), c.code);
        allocationsUntilFailure = -1;
        EXPECT_EQ(GetCapturedStdout(), c.message);
        EXPECT_EQ(set.GetnSig(), 0u);
        EXPECT_EQ(set.GetfSamp(), 11025u) << "the new parameters stay";
        EXPECT_EQ(set.GetDuration(), 0.5);
        EXPECT_EQ(set.GetAmp(), 0.5);
        EXPECT_EQ(set.IsValid(), 0);
        EXPECT_EQ(set.GetMute(0), 1);
    }
}

TEST(AllocationFailure, EveryAllocationOfARenderFailsCleanly)
{
    ScratchDir dir;
    SynSine set;
    Fill(set, 8000, 16, 0.1, 1.0, {{440.0, 1.0}, {880.0, 1.0}});
    const auto expected = dir.Path("expected.wav");
    // What the kernel writes when nothing fails: a render that had to do
    // without a helper thread must give the same bytes.
    ASSERT_EQ(RenderWith(set, expected.c_str(), ComparedKernel::Scalar, 1), 0);
    const auto expectedBytes = ReadBytes(expected);
    std::filesystem::remove(expected);

    struct Case {
        const char* what;
        ComparedKernel kernel;
        unsigned threads;
    };
    const Case cases[] = {
        {"one thread", ComparedKernel::Scalar, 1},
        {"three threads: a failure while starting the second", ComparedKernel::Scalar, 3},
    };
    for (const Case& c : cases) {
        const auto path = dir.Path("tone.wav");
        int k = 0;
        for (;; ++k) {
            SCOPED_TRACE(testing::Message() << c.what << ", failing allocation " << k);
            CaptureStderr();
            allocationsUntilFailure = k;
            const int code = RenderWith(set, path.c_str(), c.kernel, c.threads);
            const bool failed = allocationsUntilFailure.exchange(-1) < 0;
            const std::string diagnostics = GetCapturedStderr();
            if (code == 0) {
                // A helper thread that could not be had: the render goes on without it.
                EXPECT_EQ(diagnostics, "");
                EXPECT_EQ(ReadBytes(path), expectedBytes);
                std::filesystem::remove(path);
            } else {
                EXPECT_EQ(code, -2);
                EXPECT_EQ(diagnostics, "SynSine::WritetoWAVE:Map領域を確保できませんでした\n");
            }
            EXPECT_TRUE(dir.Entries().empty()) << "neither the file nor a temporary one";
            if (!failed) break;  // every allocation of the render was tried
        }
        EXPECT_GE(k, 5) << c.what << ": Map, the plan, the blocks, the slots at least";
    }
}

// The same for a whole mix on every core: the file, or -2 with nothing left.
TEST(AllocationFailure, EveryAllocationOfAMixFailsCleanly)
{
    ScratchDir dir;
    ToneMix mix(8000, 2, 3000);
    mix.Add(MixSine{440.0, 1.0, {1.0, 0.5}});
    mix.Add(MixSweep{100.0, 2000.0, MixSweep::Law::Linear, 0.5, {}});
    const auto expected = dir.Path("expected.wav");
    ASSERT_EQ(WriteMixWave(mix, PcmEncoding::Signed16, MixStyle{}, expected.c_str()), 0);
    const auto expectedBytes = ReadBytes(expected);
    std::filesystem::remove(expected);
    const auto path = dir.Path("mix.wav");
    int k = 0;
    for (;; ++k) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << k);
        allocationsUntilFailure = k;
        const int code = WriteMixWave(mix, PcmEncoding::Signed16, MixStyle{}, path.c_str());
        const bool failed = allocationsUntilFailure.exchange(-1) < 0;
        if (code == 0) {
            EXPECT_EQ(ReadBytes(path), expectedBytes);
            std::filesystem::remove(path);
        } else {
            EXPECT_EQ(code, -2);
        }
        EXPECT_TRUE(dir.Entries().empty()) << "neither the file nor a temporary one";
        if (!failed) break;
    }
    EXPECT_GE(k, 3);
}

// The audio thread's work allocates nothing, whatever it is handed: edits,
// fades, a new depth, other rates through the interpolation, silence.
TEST(AllocationFailure, LiveSoundAllocatesNothingOnTheAudioThread)
{
    std::vector<LiveTone> tones;
    for (const std::uint32_t rate : {48000u, 22050u, 8000u, 44100u}) {
        for (const double first : {440.0, 550.0}) {
            LiveTone tone;
            tone.rate = rate;
            tone.bits = rate == 8000 ? 8 : 16;
            for (std::size_t k = 0; k < kLiveRows; ++k) tone.rows[k] = {first * (k + 1), 1.0 / (k + 1)};
            tone.peak = tones.size() % 3 == 0 ? -1.0 : 3.5;  // some at a level not yet known
            tones.push_back(tone);
        }
    }
    tones.push_back(LiveTone{});  // every row silent
    LiveSynth synth(48000);
    std::vector<std::int16_t> buffer(480);
    const long before = allocations.load();
    for (int round = 0; round < 3; ++round) {
        for (const LiveTone& tone : tones) {
            synth.Apply(tone);
            for (int k = 0; k < 20; ++k) synth.Render(buffer.data(), buffer.size());
        }
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
