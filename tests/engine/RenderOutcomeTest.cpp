// What a render tells beyond its code: where its diagnostic lines go, the
// system's reason for a failure, and the fixed scale a caller may choose
// instead of the normalization, with the peak that tells whether it clips.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "EngineDiagnostics.h"
#include "SignalSets.h"
#include "SynSine.h"
#include "TestFiles.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

std::vector<std::pair<DiagnosticSource, std::string>> heard;

void Record(DiagnosticSource source, const std::string& line) { heard.emplace_back(source, line); }
void RecordLine(DiagnosticSource source, const char* line) noexcept { Record(source, line); }

// Restores the standard streams whatever a test ends with.
struct SinkScope {
    explicit SinkScope(DiagnosticSink sink)
    {
        heard.clear();
        SetDiagnosticSink(sink);
    }
    ~SinkScope() { SetDiagnosticSink(nullptr); }
};

// One failing operation of each kind: the set's (on standard output by
// default) and the file writer's (on standard error).
void FailBoth(const ScratchDir& dir)
{
    SynSine set;
    Fill(set, 8000, 16, 0.01, 1.0, {{440.0, 1.0}});
    set.SetFrequency(7, 440.0);
    set.WritetoWAVEFile(dir.Path("no/such/folder.wav").c_str());
}

const std::string kSetLine = "SynSine::SetFrequency:設定する信号の番号が不正です(7)";
const std::string kWriterLine = "SynSine::WritetoWAVE:出力ファイルを開けませんでした";

TEST(DiagnosticSink, ByDefaultTheSetSpeaksOnStandardOutputAndTheWriterOnStandardError)
{
    ScratchDir dir;
    CaptureStdout();
    CaptureStderr();
    FailBoth(dir);
    EXPECT_EQ(GetCapturedStderr(), kWriterLine + "\n");
    EXPECT_EQ(GetCapturedStdout(), kSetLine + "\n");
}

TEST(DiagnosticSink, AChosenSinkTakesEveryLineAndTheStreamsNone)
{
    ScratchDir dir;
    for (const DiagnosticSink sink : {DiagnosticSink{RecordLine}, DiagnosticSink{DiscardDiagnostic}}) {
        SinkScope scope(sink);
        CaptureStdout();
        CaptureStderr();
        FailBoth(dir);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(GetCapturedStdout(), "");
        if (sink == RecordLine) {
            const decltype(heard) expected = {{DiagnosticSource::SignalSet, kSetLine},
                                              {DiagnosticSource::FileWriter, kWriterLine}};
            EXPECT_EQ(heard, expected);
        } else {
            EXPECT_TRUE(heard.empty());
        }
    }
    // Set back, the lines take their streams again.
    CaptureStdout();
    CaptureStderr();
    FailBoth(dir);
    EXPECT_EQ(GetCapturedStderr(), kWriterLine + "\n");
    EXPECT_EQ(GetCapturedStdout(), kSetLine + "\n");
}

TEST(RenderOutcome, AFailureCarriesTheSystemsReason)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("locked"));
    ::chmod(dir.Path("locked").c_str(), 0555);
    ::chmod(dir.Root().c_str(), 0755);  // nobody reaches into it
    struct Case {
        std::string name;
        std::string path;
        ChildConditions conditions;
        int code;
        int reason;
    };
    const std::vector<Case> cases = {
        {"written", dir.Path("ok.wav"), {}, 0, 0},
        {"missing folder", dir.Path("no/such.wav"), {}, -3, ENOENT},
        {"a directory", dir.Root(), {}, -3, EISDIR},
        {"a folder closed to us", dir.Path("locked/x.wav"), {.unprivileged = true}, -3, EACCES},
        {"a full device", "/dev/full", {}, -5, ENOSPC},
        {"beyond the file size limit", dir.Path("big.wav"), {.fileSizeLimit = 4096}, -5, EFBIG},
    };
    SynSine set;
    Fill(set, 48000, 16, 0.5, 0.8, {{440.0, 1.0}, {660.0, 0.5}});
    for (const Case& c : cases) {
        SinkScope quiet(DiscardDiagnostic);
        // The child answers with the reason when the code is the expected one.
        const int answer = RunInChild(c.conditions, [&] {
            int reason = -1;
            RenderStyle style;
            style.systemError = &reason;
            const int code = set.WritetoWAVEFile(c.path.c_str(), style);
            return code == c.code ? -reason : -255;
        });
        EXPECT_EQ(answer, -c.reason) << c.name << " (-255: another code)";
    }
    // A set that cannot be rendered has no system reason.
    SynSine invalid;
    int reason = -1;
    RenderStyle style;
    style.systemError = &reason;
    SinkScope quiet(DiscardDiagnostic);
    EXPECT_EQ(invalid.WritetoWAVEFile(dir.Path("invalid.wav").c_str(), style), -1);
    EXPECT_EQ(reason, 0);
}

// 2000 Hz at 8000 Hz: sin(pi n / 2) is 0, 1, 0, -1, ... so every sample is
// worked out by hand.
std::vector<int> FixedScaleSamples(const ScratchDir& dir, double amp, const std::vector<Signal>& signals,
                                   bool normalize = false)
{
    SynSine set;
    Fill(set, 8000, 16, 0.001, amp, signals);
    RenderStyle style;
    style.normalize = normalize;
    const auto path = dir.Path("fixed.wav");
    EXPECT_EQ(set.WritetoWAVEFile(path.c_str(), style), 0);
    return SamplesOf(ReadBytes(path), 16);
}

TEST(FixedScale, EachRatioIsItsOwnPeakAndAmpScalesAll)
{
    ScratchDir dir;
    struct Case {
        double amp;
        std::vector<Signal> signals;
        bool normalize;
        int peak;  // the sample at n = 1 (and minus it at n = 3)
    };
    const std::vector<Case> cases = {
        {1.0, {{2000.0, 0.5}}, false, 16383},                  // 0.5 x 32767, truncated
        {0.5, {{2000.0, 0.5}}, false, 8191},                   // Amp multiplies
        {1.0, {{2000.0, 0.25}, {2000.0, 0.25}}, false, 16383},  // the sum, not each
        {1.0, {{2000.0, 0.5}}, true, 32767},                   // the window's normalization
        {1.0, {{2000.0, 0.75}, {2000.0, 0.75}}, false, 32767},  // past full scale: clipped, not wrapped
    };
    for (const Case& c : cases) {
        const std::vector<int> x = FixedScaleSamples(dir, c.amp, c.signals, c.normalize);
        ASSERT_EQ(x.size(), 8u);
        const int low = c.peak == 32767 && !c.normalize ? -32768 : -c.peak;
        const std::vector<int> expected = {0, c.peak, 0, low, 0, c.peak, 0, low};
        EXPECT_EQ(x, expected) << "amp " << c.amp << (c.normalize ? " normalized" : " fixed");
    }
}

TEST(FixedScale, SumPeakIsThePeakOfTheUnscaledSum)
{
    struct Case {
        std::vector<Signal> signals;
        double amp;
        double peak;
    };
    const std::vector<Case> cases = {
        {{{2000.0, 0.5}}, 0.8, 0.5},                             // Amp is not in it
        {{{2000.0, 0.6}, {2000.0, 0.6}}, 1.0, 1.2},              // in phase: the ratios add up
        {{{2000.0, 0.6}, {2000.0, 0.6, true}}, 1.0, 0.6},        // a muted signal does not sound
        {{{1000.0, 1.0}, {3000.0, 1.0 / 3.0}}, 1.0, 0.0},        // worked out below
    };
    for (const Case& c : cases) {
        SynSine set;
        Fill(set, 8000, 16, 1.0, c.amp, c.signals);
        double peak = -1.0;
        ASSERT_EQ(set.SumPeak(peak), 0);
        double expected = c.peak;
        if (expected == 0.0) {
            // sin(x) + sin(3x) / 3 over x = pi n / 4: its largest magnitude among the eight phases.
            for (int n = 0; n < 8; ++n) {
                const double x = M_PI * n / 4.0;
                expected = std::max(expected, std::fabs(std::sin(x) + std::sin(3.0 * x) / 3.0));
            }
        }
        EXPECT_NEAR(peak, expected, 1e-9);
    }
    SynSine invalid;
    double peak = -1.0;
    EXPECT_EQ(invalid.SumPeak(peak), -1);
    SynSine set;
    Fill(set, 8000, 16, 10.0, 1.0, {{440.0, 1.0}});
    EXPECT_EQ(set.SumPeak(peak, [](double) { return false; }), SynSine::kCanceled);
}

}  // namespace
