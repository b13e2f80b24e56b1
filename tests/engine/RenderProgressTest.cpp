// A render tells its progress and can be canceled: a canceled render writes
// nothing, leaves no file and no diagnostic, and keeps an existing file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SignalSets.h"
#include "ReferenceRender.h"
#include "SineKernels.h"
#include "SynSine.h"
#include "TestFiles.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace fs = std::filesystem;

namespace {

class RenderProgressTest : public testing::Test {
protected:
    // 3 s at 48 kHz: a few dozen units of work in each pass.
    void SetUp() override { Fill(set, 48000, 16, 3.0, 0.8, {{440.0, 1.0}, {660.5, 0.5}}); }

    // A progress that cancels at the first report at or beyond cancelAt.
    RenderProgress CancelAt(double cancelAt)
    {
        return [this, cancelAt](double done) {
            reports.push_back(done);
            return done < cancelAt;
        };
    }

    ScratchDir dir;
    SynSine set;
    std::vector<double> reports;
};

TEST_F(RenderProgressTest, ReportsRiseToOneAndTheFileIsTheUsualOne)
{
    const auto plain = dir.Path("plain.wav");
    const auto reported = dir.Path("reported.wav");
    ASSERT_EQ(set.WritetoWAVEFile(plain.c_str()), 0);
    // On one thread every unit of work is reported: nine in each pass, the last of each as its end.
    ASSERT_EQ(RenderWith(set, reported.c_str(), BestComparedKernel(), 1, CancelAt(2.0)), 0);
    EXPECT_EQ(ReadBytes(reported), ReadBytes(plain));
    ASSERT_EQ(reports.size(), 18u);
    EXPECT_GT(reports.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 1.0);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](double d) { return d > 0.0 && d <= 0.5; }))
        << "the first pass reports too";
}

TEST_F(RenderProgressTest, ACanceledRenderLeavesNothingAndKeepsTheOldFile)
{
    struct Case {
        const char* what;
        double cancelAt;
        bool existing;
    };
    const Case cases[] = {
        {"at the first report, new file", 0.0, false},
        {"at the first report, existing file", 0.0, true},
        {"late in the second pass, new file", 0.9, false},
        {"late in the second pass, existing file", 0.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.Path("tone.wav");
        fs::remove(path);
        if (c.existing) WriteBytes(path, "the user's old file");
        reports.clear();
        CaptureStderr();
        // One thread reports every chunk, so the late cancel always comes before the end.
        EXPECT_EQ(RenderWith(set, path.c_str(), BestComparedKernel(), 1, CancelAt(c.cancelAt)), SynSine::kCanceled);
        EXPECT_EQ(GetCapturedStderr(), "") << "a cancel is no failure";
        ASSERT_FALSE(reports.empty());
        EXPECT_GE(reports.back(), c.cancelAt);
        EXPECT_LT(reports.back(), 1.0) << "canceled before the end";
        if (c.existing) {
            const auto bytes = ReadBytes(path);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the user's old file");
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"tone.wav"}) << "no temporary file";
        } else {
            EXPECT_TRUE(dir.Entries().empty()) << "neither the file nor a temporary one";
        }
    }
}

TEST_F(RenderProgressTest, AFileRewrittenInPlaceIsKeptOrFinished)
{
    // The user's own file in a directory the user may not add to: it can
    // only be rewritten where it is, and once that began it is finished.
    // Started as root (as CI runs), the render becomes nobody; any other
    // user renders as itself.
    const fs::path path = dir.Path("in-place.wav");
    const std::string old = "a short old file";
    for (double cancelAt : {0.0, 0.9}) {
        SCOPED_TRACE(testing::Message() << "cancel at " << cancelAt);
        fs::remove(path);
        WriteBytes(path, old);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        int code = 0;
        {
            const ClosedDirectory closed(dir.Root());
            code = RunInChild({.unprivileged = true}, [&] {
                return RenderWith(set, path.c_str(), BestComparedKernel(), 2,
                                               [&](double done) { return done < cancelAt; });
            });
        }
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten where it is, not replaced";
        const auto bytes = ReadBytes(path);
        if (cancelAt == 0.0) {
            EXPECT_EQ(code, SynSine::kCanceled);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old) << "bytes and length as they were";
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(bytes.size(), 44 + 144000u * 2);
        }
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in-place.wav"});
    }
}

}  // namespace
