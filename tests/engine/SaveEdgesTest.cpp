// The edges of saving over the safe replace: each case ends as a plain
// fopen(name, "wb") would have ended it, without its faults (a full disk never
// ruins the old file; a refused rename is known before rendering).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ReplacingFile.h"
#include "SignalSets.h"
#include "SynSine.h"
#include "TestFiles.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace fs = std::filesystem;

namespace {

constexpr char kCannotOpen[] = "SynSine::WritetoWAVE:出力ファイルを開けませんでした\n";
constexpr char kNotWritten[] = "SynSine::WritetoWAVE:データ出力に失敗しました\n";

// 0.01 s of 440 Hz at 8000 Hz, 16 bits: a 204-byte file.
constexpr std::uintmax_t kToneFileSize = 44 + 80 * 2;

std::string Contents(const fs::path& path)
{
    const auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

bool IsWave(const fs::path& path)
{
    return fs::file_size(path) == kToneFileSize && Contents(path).compare(0, 4, "RIFF") == 0;
}

class SaveEdges : public testing::Test {
protected:
    void SetUp() override { Fill(set, 8000, 16, 0.01, 1.0, {{440.0, 1.0}}); }

    // Renders as a user whom permissions bind: started as root (as CI runs),
    // the child becomes nobody; any other user is bound already and renders
    // as itself.
    int RenderAsUser(const fs::path& path, rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        return RunInChild({.unprivileged = true, .fileSizeLimit = fileSizeLimit},
                          [&] { return set.WritetoWAVEFile(path.c_str()); });
    }
    static bool StartedAsRoot() { return ::geteuid() == 0; }
    static uid_t RenderingUser() { return StartedAsRoot() ? kNobody : ::geteuid(); }
    // Makes path the rendering user's: root hands it to nobody; anyone else
    // made it and owns it already.
    static bool GiveToRenderingUser(const fs::path& path)
    {
        return !StartedAsRoot() || ::chown(path.c_str(), kNobody, kNogroup) == 0;
    }

    ScratchDir dir;
    SynSine set;
};

TEST_F(SaveEdges, NamesAsTheFileSystemTakesThem)
{
    struct Case {
        const char* what;
        std::string name;
        int code;
    };
    std::string kanji;
    for (int i = 0; i < 82; ++i) kanji += "音";  // 3 bytes each in UTF-8
    const Case cases[] = {
        {"82 kanji and .wav (250 bytes)", kanji + ".wav", 0},
        {"248 bytes", std::string(244, 'a') + ".wav", 0},
        {"255 bytes, the longest name", kanji + "abcde.wav", 0},
        {"256 bytes", std::string(252, 'b') + ".wav", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.Path(c.name);
        CaptureStderr();
        EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), c.code);
        EXPECT_EQ(GetCapturedStderr(), c.code == 0 ? "" : kCannotOpen);
        if (c.code == 0) {
            EXPECT_TRUE(IsWave(path));
            fs::remove(path);
        }
        EXPECT_TRUE(dir.Entries().empty()) << "no temporary file left";
    }

    CaptureStderr();
    EXPECT_EQ(set.WritetoWAVEFile(""), -3) << "an empty name names no file";
    EXPECT_EQ(GetCapturedStderr(), kCannotOpen);
}

TEST_F(SaveEdges, ANewFileGetsTheModeTheUmaskLeaves)
{
    for (mode_t mask : {022, 077, 002}) {
        const fs::path path = dir.Path("fresh.wav");
        fs::remove(path);
        const mode_t before = ::umask(mask);
        EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), 0);
        ::umask(before);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask)) << std::oct << mask;
    }
}

TEST_F(SaveEdges, ExistingFilesThisUserMayNotWriteAreLeftAlone)
{
    ASSERT_TRUE(GiveToRenderingUser(dir.Root()));

    // Read-only, in a directory the user may write.
    const fs::path readOnly = dir.Path("read-only.wav");
    WriteBytes(readOnly, "keep me");
    ASSERT_TRUE(GiveToRenderingUser(readOnly));
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    CaptureStderr();
    EXPECT_EQ(RenderAsUser(readOnly), -3);
    EXPECT_EQ(GetCapturedStderr(), kCannotOpen);
    EXPECT_EQ(Contents(readOnly), "keep me");

    // The same file made writable is replaced, and keeps its owner.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0644), 0);
    EXPECT_EQ(RenderAsUser(readOnly), 0);
    EXPECT_TRUE(IsWave(readOnly));
    struct stat replaced {};
    ASSERT_EQ(::stat(readOnly.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, RenderingUser());
    EXPECT_EQ(replaced.st_mode & 07777, 0644u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"read-only.wav"});
}

TEST_F(SaveEdges, AnotherUsersFileInAStickyDirectoryIsDecidedBeforeRendering)
{
    // Root's file in a directory that is not the rendering user's: only root
    // can set that up. Started as another user, the case is skipped.
    if (!StartedAsRoot()) GTEST_SKIP() << "needs root to give a file to another user";
    // Like /tmp: everyone may create files, only owners may rename over theirs.
    ASSERT_EQ(::chmod(dir.Root().c_str(), 01777), 0);
    struct Case {
        const char* what;
        mode_t mode;
        int code;
    };
    const Case cases[] = {
        {"root's file that others may write: rewritten in place", 0666, 0},
        {"root's file that others may only read: refused", 0644, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.Path("shared.wav");
        fs::remove(path);
        WriteBytes(path, std::string(1000, 'x'));  // longer than the new file
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        CaptureStderr();
        EXPECT_EQ(RenderAsUser(path), c.code);
        EXPECT_EQ(GetCapturedStderr(), c.code == 0 ? "" : kCannotOpen) << "never -5 after rendering";
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a replacement";
        EXPECT_EQ(after.st_uid, 0u) << "still root's";
        if (c.code == 0) {
            EXPECT_TRUE(IsWave(path)) << "the old tail is cut off";
        } else {
            EXPECT_EQ(Contents(path), std::string(1000, 'x'));
        }
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"shared.wav"}) << "no temporary file left";
    }
}

TEST_F(SaveEdges, InPlaceRewriteReservesItsSizeBeforeTouchingTheOldBytes)
{
    // A directory the user may not add to, holding the user's own file: the
    // file can only be rewritten where it is.
    const fs::path path = dir.Path("in-place.wav");
    struct Case {
        const char* what;
        std::string old;
        rlim_t limit;
        int code;
    };
    const Case cases[] = {
        {"the disk is full", std::string(100, 'o'), 150, -5},
        {"room for it, old file shorter", std::string(100, 'o'), RLIM_INFINITY, 0},
        {"room for it, old file longer", std::string(5000, 'o'), RLIM_INFINITY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        WriteBytes(path, c.old);
        ASSERT_TRUE(GiveToRenderingUser(path));
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        int code = 0;
        CaptureStderr();
        {
            const ClosedDirectory closed(dir.Root());
            code = RenderAsUser(path, c.limit);
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(GetCapturedStderr(), c.code == 0 ? "" : kNotWritten);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten where it is, not replaced";
        if (c.code == 0) {
            EXPECT_TRUE(IsWave(path));
        } else {
            EXPECT_EQ(Contents(path), c.old) << "the old file as it was";
        }
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in-place.wav"});
    }
}

TEST_F(SaveEdges, SymbolicLinksAreWrittenThrough)
{
    struct Case {
        const char* what;
        std::string linkTarget;  // relative to the scratch directory unless absolute
        std::string written;     // the file that must hold the sound; empty when refused
    };
    const std::string absolute = dir.Path("absolute.wav").string();
    const Case cases[] = {
        {"dangling, relative", "made.wav", "made.wav"},
        {"dangling, absolute", absolute, "absolute.wav"},
        {"dangling into a missing directory", "missing/made.wav", ""},
        {"a loop", "link.wav", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path link = dir.Path("link.wav");
        fs::create_symlink(c.linkTarget, link);
        CaptureStderr();
        const int code = set.WritetoWAVEFile(link.c_str());
        const std::string diagnostics = GetCapturedStderr();
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        if (c.written.empty()) {
            EXPECT_EQ(code, -3);
            EXPECT_EQ(diagnostics, kCannotOpen);
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"link.wav"});
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(IsWave(dir.Path(c.written)));
            fs::remove(dir.Path(c.written));
        }
        fs::remove(link);
    }
}

TEST_F(SaveEdges, TemporaryFilesOfAKilledRenderAreCleanedOnlyWhenDead)
{
    // What a render killed midway leaves: a hidden, unlocked file nobody writes.
    const auto leave = [&](const std::string& name, long secondsAgo) {
        const fs::path path = dir.Path(name);
        WriteBytes(path, "partial");
        const timespec times[2] = {{::time(nullptr) - secondsAgo, 0}, {::time(nullptr) - secondsAgo, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    leave(".kalvo-abcdef12.tmp", 3600);
    leave(".kalvo-0123456z.tmp", 5);  // just created by another render, not yet locked
    const fs::path live = leave(".kalvo-livelive.tmp", 3600);
    leave(".kalvo-notes.tmp", 3600);  // not a name the renderer makes
    leave("tone.wav", 3600);
    // Another render still writing holds its file locked.
    const int liveFd = ::open(live.c_str(), O_RDONLY);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    EXPECT_EQ(set.WritetoWAVEFile(dir.Path("tone.wav").c_str()), 0);
    ::close(liveFd);
    std::vector<std::string> entries = dir.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".kalvo-0123456z.tmp", ".kalvo-livelive.tmp",
                                                 ".kalvo-notes.tmp", "tone.wav"}));
    EXPECT_TRUE(IsWave(dir.Path("tone.wav")));
}

TEST(TemporaryName, OnlyTheRenderersOwnForm)
{
    EXPECT_TRUE(ReplacingFile::IsTemporaryName(".kalvo-abcdef12.tmp"));
    for (const char* name : {".kalvo-abcdef1.tmp", ".kalvo-abcdef123.tmp", ".kalvo-ABCDEF12.tmp",
                             "kalvo-abcdef12.tmp", ".kalvo-abcdef12.wav", ".kalvo-abc/ef12.tmp", ""}) {
        EXPECT_FALSE(ReplacingFile::IsTemporaryName(name)) << name;
    }
}

}  // namespace
