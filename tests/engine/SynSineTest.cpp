// The signal set: allocation, setters, validation, copy and comparison, with
// the diagnostic lines they print on standard output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "SynSine.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// NaN fails every ordered comparison, so a range test written as value <= 0 lets it through, and
// infinity passes such a test too. Both are fed to the setters to show that a value must be finite
// as well as in range.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A set of 20 audible signals at 11025 Hz, 16 bits, 0.5 s: the window's start-up shape.
void FillValid(SynSine& set)
{
    // ASSERT_EQ leaves just this helper when it fails; the calling test carries on. The reset
    // asked for by the last argument puts Amp at 1.0, which later tests count on.
    ASSERT_EQ(set.AllocSynSine(11025, 16, 0.5, 20, true), 0);
    // The frequencies run from 100 to 2000 Hz, well under the 5512.5 Hz limit, and differ by
    // index, so a value read back tells which signal it came from: signal 3 holds 400.
    for (std::uint16_t i = 0; i < 20; ++i) {
        set.SetFrequency(i, 100.0 * (i + 1));
        set.SetAmplitude(i, 0.5);
    }
}

TEST(SynSine, NewSetIsEmptyAndInvalid)
{
    SynSine set;
    EXPECT_EQ(set.GetfSamp(), 0u);
    EXPECT_EQ(set.GetnBit(), 0u);
    // SetDuration refuses negative values, so -1.0 can't be mistaken for a duration that was set.
    EXPECT_EQ(set.GetDuration(), -1.0);
    EXPECT_EQ(set.GetAmp(), 1.0);
    EXPECT_EQ(set.GetnSig(), 0u);
    EXPECT_EQ(set.IsValid(), 0);
    // Index 0 is already out of range in a set without signals, and a signal that doesn't exist
    // reads as muted.
    EXPECT_EQ(set.GetMute(0), 1);
}

TEST(SynSine, AllocSoundsEverySignalAndKeepsAmp)
{
    SynSine set;
    // A value other than the default 1.0, so that the two allocations below can be told apart by
    // whether it survives.
    set.SetAmp(0.25);
    CaptureStdout();
    EXPECT_EQ(set.AllocSynSine(11025, 16, 0.5, 20, true), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(set.GetfSamp(), 11025u);
    EXPECT_EQ(set.GetnBit(), 16u);
    EXPECT_EQ(set.GetDuration(), 0.5);
    EXPECT_EQ(set.GetnSig(), 20u);
    EXPECT_EQ(set.GetAmp(), 1.0) << "a reset puts Amp back to 1.0";
    for (std::uint16_t i = 0; i < 20; ++i) EXPECT_EQ(set.GetMute(i), 0) << i;

    SynSine kept;
    kept.SetAmp(0.25);
    EXPECT_EQ(kept.AllocSynSine(8000, 8, 1.0, 3, false), 0);
    EXPECT_EQ(kept.GetAmp(), 0.25) << "AllocSynSine itself does not touch Amp";
}

TEST(SynSine, AllocRejectsBadParameters)
{
    struct Case {
        std::uint32_t fs;
        std::uint16_t bits;
        double duration;
        std::uint16_t signals;
    };
    // Every row spoils one parameter of an otherwise acceptable call, so a refusal can be traced
    // to that parameter.
    const Case cases[] = {{11025, 16, 0.5, 0}, {11025, 12, 0.5, 20}, {11025, 16, 0.0, 20},
                          {0, 16, 0.5, 20},     {11025, 16, -1.0, 20}, {11025, 16, kNaN, 20}};
    for (const Case& c : cases) {
        SynSine set;
        FillValid(set);
        CaptureStdout();
        // The reset happens even though the parameters are then refused: the 20 signals are gone
        // afterwards, while fSamp and nBit keep the values of FillValid and not those of the
        // refused call.
        EXPECT_EQ(set.AllocSynSine(c.fs, c.bits, c.duration, c.signals, true), -4);
        EXPECT_EQ(GetCapturedStdout(), "SynSine::AllocSynSine:設定パラメータが不正です\n");
        EXPECT_EQ(set.GetnSig(), 0u) << "after a reset the set is empty";
        EXPECT_EQ(set.GetfSamp(), 11025u) << "fSamp survives a reset";
        EXPECT_EQ(set.GetnBit(), 16u);
        EXPECT_EQ(set.IsValid(), 0);

        SynSine untouched;
        FillValid(untouched);
        CaptureStdout();
        EXPECT_EQ(untouched.AllocSynSine(c.fs, c.bits, c.duration, c.signals, false), -4);
        // The capture has to be ended even though its text isn't compared, because Google Test
        // doesn't allow a second capture of the same stream while one is running.
        GetCapturedStdout();
        EXPECT_EQ(untouched.GetnSig(), 20u) << "without a reset a refused call changes nothing";
        EXPECT_EQ(untouched.IsValid(), 1);
    }
}

TEST(SynSine, ScalarSettersRefuseInvalidValuesAndKeepTheField)
{
    SynSine set;
    FillValid(set);
    EXPECT_EQ(set.SetfSamp(0), -1);
    EXPECT_EQ(set.SetnBit(24), -1);
    EXPECT_EQ(set.SetnBit(0), -1);
    EXPECT_EQ(set.SetDuration(0.0), -1);
    EXPECT_EQ(set.SetDuration(-2.0), -1);
    EXPECT_EQ(set.SetDuration(kInf), -1);
    EXPECT_EQ(set.SetDuration(kNaN), -1);
    EXPECT_EQ(set.SetAmp(-0.1), -1);
    EXPECT_EQ(set.SetAmp(kInf), -1);
    EXPECT_EQ(set.SetAmp(kNaN), -1);
    EXPECT_EQ(set.GetfSamp(), 11025u);
    EXPECT_EQ(set.GetnBit(), 16u);
    EXPECT_EQ(set.GetDuration(), 0.5);
    EXPECT_EQ(set.GetAmp(), 1.0);

    EXPECT_EQ(set.SetfSamp(48000), 0);
    EXPECT_EQ(set.SetnBit(8), 0);
    EXPECT_EQ(set.SetDuration(2.5), 0);
    // Zero is the lowest Amp accepted, whereas a duration of zero is refused above.
    EXPECT_EQ(set.SetAmp(0.0), 0);
    EXPECT_EQ(set.GetfSamp(), 48000u);
    EXPECT_EQ(set.GetnBit(), 8u);
    EXPECT_EQ(set.GetDuration(), 2.5);
    EXPECT_EQ(set.GetAmp(), 0.0);
}

TEST(SynSine, SignalSettersTestIndexFirstThenValue)
{
    struct Case {
        bool frequency;
        std::uint16_t index;
        double value;
        int code;
        const char* message;
    };
    // In the second row both index and value are bad; code -1 and the index in the message show
    // that the index is tested first. A successful call returns the index itself, hence 3 and 5,
    // and prints nothing.
    const Case cases[] = {
        {true, 20, 440.0, -1, "SynSine::SetFrequency:設定する信号の番号が不正です(20)\n"},
        {true, 20, -1.0, -1, "SynSine::SetFrequency:設定する信号の番号が不正です(20)\n"},
        {true, 3, -1.0, -2, "SynSine::SetFrequency:設定する周波数値が不正です(-1.000000)\n"},
        {true, 3, kInf, -2, "SynSine::SetFrequency:設定する周波数値が不正です(inf)\n"},
        {true, 3, 0.0, 3, ""},
        {false, 20, 0.5, -1, "SynSine::SetAmplitude:設定する信号の番号が不正です(20)\n"},
        {false, 5, -0.25, -2, "SynSine::SetAmplitude:設定する振幅値が不正です(-0.250000)\n"},
        {false, 5, kInf, -2, "SynSine::SetAmplitude:設定する振幅値が不正です(inf)\n"},
        {false, 5, 0.0, 5, ""},
    };
    for (const Case& c : cases) {
        SynSine set;
        FillValid(set);
        CaptureStdout();
        const int code = c.frequency ? set.SetFrequency(c.index, c.value) : set.SetAmplitude(c.index, c.value);
        EXPECT_EQ(code, c.code) << c.message;
        EXPECT_EQ(GetCapturedStdout(), c.message);
        // Index 20 is one past the last signal, so there is no stored value to compare.
        if (c.index < 20) {
            const double stored = c.frequency ? set.GetFrequency(c.index) : set.GetAmplitude(c.index);
            // A negative code means the old value must still be there: 100.0 * (3 + 1) = 400 for
            // frequency 3, 0.5 for amplitude 5.
            EXPECT_EQ(stored, c.code >= 0 ? c.value : (c.frequency ? 100.0 * (c.index + 1) : 0.5));
        }
    }
}

TEST(SynSine, ZeroFrequencyIsStoredButInvalid)
{
    SynSine set;
    FillValid(set);
    // The setter takes zero and returns the index as for any accepted value; it is IsValid that
    // demands more. A caller can't conclude from accepted setters that the set can be rendered.
    EXPECT_EQ(set.SetFrequency(3, 0.0), 3);
    EXPECT_EQ(set.IsValid(), 0);
}

TEST(SynSine, MuteFlags)
{
    SynSine set;
    FillValid(set);
    EXPECT_EQ(set.SetMute(7), 7);
    EXPECT_EQ(set.GetMute(7), 1);
    EXPECT_EQ(set.ClearMute(7), 7);
    EXPECT_EQ(set.GetMute(7), 0);
    // An index out of range reads as muted, but setting or clearing it reports -1, so GetMute
    // alone can't tell a muted signal from a missing one.
    EXPECT_EQ(set.GetMute(20), 1);
    EXPECT_EQ(set.SetMute(20), -1);
    EXPECT_EQ(set.ClearMute(20), -1);
}

TEST(SynSine, ValidityCoversMutedSignalsAndTheNyquistLimit)
{
    SynSine set;
    FillValid(set);
    EXPECT_EQ(set.IsValid(), 1);

    set.SetMute(4);
    // 11025 * 0.5 is exactly 5512.5 in binary, so the limit itself is tested here, and nextafter
    // below gives the largest double under it. The bound is therefore exclusive.
    set.SetFrequency(4, 11025 * 0.5);
    EXPECT_EQ(set.IsValid(), 0) << "half of fSamp is refused, also for a muted signal";
    set.SetFrequency(4, std::nextafter(11025 * 0.5, 0.0));
    EXPECT_EQ(set.IsValid(), 1);

    // Tiny but still above zero, which is what separates it from the zero frequency that makes a
    // set invalid.
    set.SetFrequency(4, 1e-301);
    set.SetAmplitude(4, 1e-301);
    EXPECT_EQ(set.IsValid(), 1) << "the placeholder of an empty row keeps the set valid";

    set.SetAmp(0.0);
    EXPECT_EQ(set.IsValid(), 1) << "overall amplitude 0 is valid";
}

TEST(SynSine, CopyFromMakesAnIndependentEqualSet)
{
    SynSine source;
    FillValid(source);
    source.SetAmp(0.3);
    source.SetMute(2);
    // One third has no exact binary form, so a copy that passed through float or decimal text
    // would probably differ and IsSame would notice.
    source.SetAmplitude(9, 1.0 / 3.0);

    SynSine copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.IsSame(source), 1);
    EXPECT_EQ(source.IsSame(copy), 1);
    EXPECT_EQ(copy.GetMute(2), 1);
    EXPECT_EQ(copy.GetAmp(), 0.3);

    source.SetFrequency(0, 123.0);
    EXPECT_EQ(copy.GetFrequency(0), 100.0) << "the copy owns its own arrays";

    // A copy that freed its own arrays before reading the source would lose the signals here.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetnSig(), 20u) << "copying a set onto itself changes nothing";
    EXPECT_EQ(copy.GetFrequency(0), 100.0);

    SynSine empty;
    CaptureStdout();
    // The empty source has no signals to allocate, so the allocation inside the copy is refused
    // with its usual line, and the target loses its 20 signals.
    copy.CopyFrom(empty);
    EXPECT_EQ(GetCapturedStdout(), "SynSine::AllocSynSine:設定パラメータが不正です\n");
    EXPECT_EQ(copy.GetnSig(), 0u);
}

TEST(SynSine, IsSameSeesEveryDifference)
{
    SynSine a;
    FillValid(a);
    struct Change {
        const char* what;
        void (*apply)(SynSine&);
    };
    // The nextafter rows start from the values FillValid stored, 400.0 for signal 3 and 0.5 for
    // signal 11, and move them by one representable step, so a comparison with a tolerance would
    // fail. The last row allocates anew with the same scalars but 19 signals.
    const Change changes[] = {
        {"fSamp", [](SynSine& s) { s.SetfSamp(22050); }},
        {"nBit", [](SynSine& s) { s.SetnBit(8); }},
        {"Duration", [](SynSine& s) { s.SetDuration(0.75); }},
        {"Amp", [](SynSine& s) { s.SetAmp(0.5); }},
        {"one mute flag", [](SynSine& s) { s.SetMute(19); }},
        {"last bit of a frequency", [](SynSine& s) { s.SetFrequency(3, std::nextafter(400.0, 1e9)); }},
        {"last bit of a ratio", [](SynSine& s) { s.SetAmplitude(11, std::nextafter(0.5, 1.0)); }},
        {"nSig", [](SynSine& s) { s.AllocSynSine(11025, 16, 0.5, 19, true); }},
    };
    for (const Change& change : changes) {
        // A new copy for every change keeps differences from piling up; the assertion below proves
        // that the two sets were equal until that one change.
        SynSine b;
        b.CopyFrom(a);
        ASSERT_EQ(b.IsSame(a), 1);
        change.apply(b);
        EXPECT_EQ(b.IsSame(a), 0) << change.what;
        EXPECT_EQ(a.IsSame(b), 0) << change.what;
    }
}

TEST(SynSine, ResetOnAnEmptySetRestoresDefaults)
{
    SynSine set;
    set.SetDuration(3.0);
    set.SetAmp(0.2);
    // Nothing has been allocated yet, so the reset must cope with a set that has no arrays.
    set.Reset();
    EXPECT_EQ(set.GetDuration(), -1.0);
    EXPECT_EQ(set.GetAmp(), 1.0);
    EXPECT_EQ(set.GetnSig(), 0u);
}

}  // namespace
