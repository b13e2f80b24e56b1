// Settings files on disk: what cannot be read is refused with the reason, a
// file too large is refused before it is read, and a write replaces the old
// file whole or leaves it as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "KalvoSettings.h"
#include "TestFiles.h"

namespace {

KalvoSettings SomeSettings()
{
    KalvoSettings settings;
    settings.rate = 44100;
    settings.rows[0].frequency = 440.0;
    settings.rows[0].amplitude = -6.021;
    settings.rows[0].amplitudeUnit = LevelUnit::Decibel;
    settings.rows[4].note = "G#2";
    settings.rows[4].mute = true;
    return settings;
}

std::string ErrorOf(const std::variant<KalvoSettings, SettingsError>& result)
{
    if (const auto* error = std::get_if<SettingsError>(&result)) return error->message;
    return "(read)";
}

TEST(SettingsFile, WrittenAndReadBack)
{
    ScratchDir dir;
    const auto path = dir.Path("chord.kalvo").string();
    std::string failure;
    ASSERT_TRUE(WriteSettingsFile(path, SomeSettings(), failure)) << failure;
    const auto result = ReadSettingsFile(path);
    ASSERT_TRUE(std::holds_alternative<KalvoSettings>(result)) << ErrorOf(result);
    EXPECT_TRUE(std::get<KalvoSettings>(result) == SomeSettings());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"chord.kalvo"}) << "no temporary file left";
}

TEST(SettingsFile, ReplacesAnOldFileOrLeavesIt)
{
    ScratchDir dir;
    const auto path = dir.Path("tone.kalvo").string();
    WriteBytes(path, "rate = 8000\n");
    std::string failure;
    ASSERT_TRUE(WriteSettingsFile(path, SomeSettings(), failure)) << failure;
    EXPECT_EQ(std::get<KalvoSettings>(ReadSettingsFile(path)).rate, 44100u);

    // A disk that takes no more than a few bytes: the write fails, with the
    // window's words, and the old file keeps every byte.
    const std::string old = SettingsText(SomeSettings());
    const int code = RunInChild({.fileSizeLimit = 100}, [&] {
        KalvoSettings other = SomeSettings();
        other.rate = 8000;
        std::string reason;
        if (WriteSettingsFile(path, other, reason)) return -1;
        return reason.rfind("ディスクの空きが足りません", 0) == 0 ? 0 : -2;
    });
    EXPECT_EQ(code, 0);
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"tone.kalvo"});

    EXPECT_FALSE(WriteSettingsFile(dir.Path("no/such/folder.kalvo").string(), SomeSettings(), failure));
    EXPECT_EQ(failure, std::string("ファイルを開けませんでした（") + std::strerror(ENOENT) + "）");
}

TEST(SettingsFile, ThoseThatCannotBeReadAreRefusedWithTheReason)
{
    ScratchDir dir;
    const auto reason = [](int error) { return std::string("ファイルを読めません（") + std::strerror(error) + "）"; };
    EXPECT_EQ(ErrorOf(ReadSettingsFile(dir.Path("missing.kalvo").string())), reason(ENOENT));
    EXPECT_EQ(ErrorOf(ReadSettingsFile(dir.Root().string())), reason(EISDIR));
    const auto path = dir.Path("private.kalvo").string();
    WriteBytes(path, SettingsText(SomeSettings()));
    ::chmod(path.c_str(), 0200);
    const int code = RunInChild({.unprivileged = true}, [&] {
        // As a user who may not read it (root may read anything).
        return ErrorOf(ReadSettingsFile(path)) == reason(EACCES) ? 0 : -1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::get<SettingsError>(ReadSettingsFile("/dev/null")).line, 0);
    EXPECT_EQ(ErrorOf(ReadSettingsFile("/dev/null")), "設定が何も書かれていません");
    EXPECT_EQ(ErrorOf(ReadSettingsFile("/dev/zero")), "ファイルが 1 MB を超えています");
}

TEST(SettingsFile, TooLargeIsRefusedAndTheLimitIsRead)
{
    ScratchDir dir;
    // 10 MB that are not even there: a sparse file whose bytes are never read.
    const auto sparse = dir.Path("huge.kalvo").string();
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 10 * 1024 * 1024), 0);
        ::close(fd);
    }
    const auto huge = ReadSettingsFile(sparse);
    EXPECT_EQ(std::get<SettingsError>(huge).line, 0);
    EXPECT_EQ(ErrorOf(huge), "ファイルが 1 MB を超えています");

    // The limit itself is read: a comment to the last byte, then one more.
    const auto edge = dir.Path("edge.kalvo").string();
    const std::string settings = "rate = 8000\n";
    WriteBytes(edge, settings + "#" + std::string(kMaxSettingsBytes - settings.size() - 1, 'x'));
    const auto atLimit = ReadSettingsFile(edge);
    ASSERT_TRUE(std::holds_alternative<KalvoSettings>(atLimit)) << ErrorOf(atLimit);
    EXPECT_EQ(std::get<KalvoSettings>(atLimit).rate, 8000u);
    std::ofstream(edge, std::ios::app) << 'x';
    EXPECT_EQ(ErrorOf(ReadSettingsFile(edge)), "ファイルが 1 MB を超えています");
}

}  // namespace
