// Memory exhaustion, made to happen on demand: this test program replaces the
// non-throwing array allocation (the signal set's arrays, Map) and the
// throwing allocation (the renderer's working memory), and fails the k-th
// call of either kind after arming.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>

#include "SynSine.h"
#include "TestFiles.h"

namespace {
int callsUntilFailure = -1;          // non-throwing arrays; -1: never fail
int throwingCallsUntilFailure = -1;  // everything else
}

void* operator new(std::size_t size)
{
    if (throwingCallsUntilFailure == 0) {
        throwingCallsUntilFailure = -1;
        throw std::bad_alloc();
    }
    if (throwingCallsUntilFailure > 0) --throwingCallsUntilFailure;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (callsUntilFailure == 0) {
        callsUntilFailure = -1;
        return nullptr;
    }
    if (callsUntilFailure > 0) --callsUntilFailure;
    try {
        return ::operator new[](size);  // pairs with the ordinary delete[], which ends in free
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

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
        callsUntilFailure = c.failingCall;
        CaptureStdout();
        EXPECT_EQ(set.AllocSynSine(11025, 16, 0.5, 20, false), c.code);
        EXPECT_EQ(GetCapturedStdout(), c.message);
        callsUntilFailure = -1;
        EXPECT_EQ(set.GetnSig(), 0u);
        EXPECT_EQ(set.GetfSamp(), 11025u) << "the new parameters stay";
        EXPECT_EQ(set.GetDuration(), 0.5);
        EXPECT_EQ(set.GetAmp(), 0.5);
        EXPECT_EQ(set.IsValid(), 0);
        EXPECT_EQ(set.GetMute(0), 1);
    }
}

// Two sounding signals, 0.1 s at 8000 Hz, 16 bits: a set the renderer accepts.
void FillTwoTones(SynSine& set)
{
    ASSERT_EQ(set.AllocSynSine(8000, 16, 0.1, 2, true), 0);
    set.SetFrequency(0, 440.0);
    set.SetAmplitude(0, 1.0);
    set.SetFrequency(1, 880.0);
    set.SetAmplitude(1, 1.0);
}

TEST(AllocationFailure, RendererReportsMapAndOpensNoFile)
{
    ScratchDir dir;
    SynSine set;
    FillTwoTones(set);
    const auto path = dir.Path("map.wav");
    callsUntilFailure = 0;
    CaptureStderr();
    EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), -2);
    EXPECT_EQ(GetCapturedStderr(), "SynSine::WritetoWAVE:Map領域を確保できませんでした\n");
    callsUntilFailure = -1;
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(AllocationFailure, RendererReportsItsWorkingMemoryBeforeOpeningTheFile)
{
    ScratchDir dir;
    SynSine set;
    FillTwoTones(set);
    const auto path = dir.Path("memory.wav");
    // The first few allocations of a render: the kernel plan, the per-thread
    // blocks and the slots of encoded chunks.
    for (int failing = 0; failing < 5; ++failing) {
        CaptureStderr();
        throwingCallsUntilFailure = failing;
        const int code = set.WritetoWAVEFileWith(path.c_str(), SineKernel::Scalar, 2);
        EXPECT_EQ(throwingCallsUntilFailure, -1) << "the armed allocation happened in the render";
        throwingCallsUntilFailure = -1;
        EXPECT_EQ(code, -2) << failing;
        EXPECT_EQ(GetCapturedStderr(), "SynSine::WritetoWAVE:Map領域を確保できませんでした\n");
        EXPECT_TRUE(dir.Entries().empty()) << failing;
    }
    EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), 0) << "and renders once memory is there";
}

}  // namespace
