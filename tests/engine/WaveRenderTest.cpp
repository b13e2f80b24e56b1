// Rendering into real files: the sample values, silence, sizes, every result
// code with its diagnostic line, and what a failure leaves on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SignalSets.h"
#include "SynSine.h"
#include "TestFiles.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Renders sets of sines to real files and checks what ends up on disk. A typical test fills a set,
// calls WritetoWAVEFile on a path in the scratch directory, then reads back samples, size, mode or
// directory entries. Result codes separate the stages: -1 for a set refused before a file is
// opened, -3 for a file that cannot be opened, -5 for output that fails later, 0 for success.
// Where a diagnostic is compared, the stderr capture must start before the render and be collected
// after it. GoogleTest builds a new fixture for each test, so tests share no directory object.
class WaveRender : public testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(WaveRender, OneSineAtAQuarterOfTheSamplingRate)
{
    struct Case {
        std::uint16_t bits;
        double amp;
        double ratio;
        std::vector<int> period;
    };
    // 1000 Hz at 8000 Hz repeats every eight samples. In 8 bits the offset 128 is added before the
    // fraction is cut: 128 + 127 x 0.7071 = 217.8 gives 217, and 128 - 89.8 = 38.2 gives 38, so
    // the two halves are not mirror images. In 16 bits there is no offset and the cut is toward
    // zero: 23169.77 gives 23169 and -23169.
    const std::vector<int> full8 = {128, 217, 255, 217, 128, 38, 1, 38};
    const std::vector<int> full16 = {0, 23169, 32767, 23169, 0, -23169, -32767, -23169};
    const std::vector<int> half8 = {128, 172, 191, 172, 128, 83, 64, 83};
    const std::vector<int> half16 = {0, 11584, 16383, 11584, 0, -11584, -16383, -11584};
    // A lone signal sounds the same at ratio 0.3 as at 1.0, since a ratio counts relative to the
    // others; the amplitude alone halves the output, as in 32767 x 0.5 = 16383.5, cut to 16383.
    const Case cases[] = {
        {8, 1.0, 1.0, full8},  {16, 1.0, 1.0, full16}, {8, 1.0, 0.3, full8},  {16, 1.0, 0.3, full16},
        {8, 0.5, 1.0, half8},  {16, 0.5, 1.0, half16}, {8, 0.5, 0.3, half8},  {16, 0.5, 0.3, half16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bit, Amp " << c.amp << ", ratio " << c.ratio);
        SynSine set;
        Fill(set, 8000, c.bits, 1.0, c.amp, {{1000.0, c.ratio}});
        const auto path = dir.Path("tone.wav");
        ASSERT_EQ(set.WritetoWAVEFile(path.c_str()), 0);
        const auto samples = SamplesOf(ReadBytes(path), c.bits);
        ASSERT_EQ(samples.size(), 8000u);
        for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(samples[n], c.period[n]) << "sample " << n;
        // Later zero crossings land a rounding error either side of zero, which
        // truncation turns into the zero level or one below it.
        for (std::size_t n = 8; n < samples.size(); ++n) {
            ASSERT_LE(std::abs(samples[n] - c.period[n % 8]), 1) << "sample " << n;
        }
    }
}

TEST_F(WaveRender, SilentSets)
{
    struct Case {
        const char* what;
        std::vector<Signal> signals;
    };
    // A lone ratio of 0.3 is scaled up to full level, but these sets have nothing usable to scale
    // by. They must still render successfully, as a file of full length.
    const Case cases[] = {
        {"every signal muted", {{440.0, 1.0, true}, {880.0, 0.5, true}}},
        {"a ratio below the silence threshold", {{440.0, 1e-301}}},
        {"a ratio of zero", {{440.0, 0.0}}},
    };
    for (const Case& c : cases) {
        for (std::uint16_t bits : {8, 16}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << bits << " bit");
            SynSine set;
            Fill(set, 8000, bits, 0.01, 1.0, c.signals);
            const auto path = dir.Path("silence.wav");
            ASSERT_EQ(set.WritetoWAVEFile(path.c_str()), 0);
            const auto samples = SamplesOf(ReadBytes(path), bits);
            ASSERT_EQ(samples.size(), 80u);
            // Silence is the middle of the sample range: 128 for unsigned 8-bit samples, 0 for
            // signed 16-bit ones.
            for (int s : samples) ASSERT_EQ(s, bits == 8 ? 128 : 0);
        }
    }
}

TEST_F(WaveRender, ZeroRatioSignalAddsNothing)
{
    SynSine alone;
    SynSine withZero;
    Fill(alone, 8000, 16, 0.05, 1.0, {{1000.0, 1.0}});
    Fill(withZero, 8000, 16, 0.05, 1.0, {{1000.0, 1.0}, {700.0, 0.0}});
    ASSERT_EQ(alone.WritetoWAVEFile(dir.Path("a.wav").c_str()), 0);
    ASSERT_EQ(withZero.WritetoWAVEFile(dir.Path("b.wav").c_str()), 0);
    // Whole files are compared, so the extra signal may change neither the scaling of the first
    // nor the rounding of a single sample.
    EXPECT_EQ(ReadBytes(dir.Path("a.wav")), ReadBytes(dir.Path("b.wav")));
}

TEST_F(WaveRender, FileSizes)
{
    struct Case {
        std::uint32_t fs;
        std::uint16_t bits;
        double duration;
        std::uintmax_t bytes;
    };
    const Case cases[] = {
        {11025, 16, 0.5, 44 + 5512 * 2},  // the window's defaults
        {8000, 8, 0.000625, 44 + 5},      // odd 8-bit N: no pad byte
        {8000, 16, 0.0001, 44},           // N = 0
    };
    for (const Case& c : cases) {
        SynSine set;
        // The muted second signal has a tiny frequency and ratio; it must be accepted without a
        // diagnostic and leave the size unchanged.
        Fill(set, c.fs, c.bits, c.duration, 0.8, {{440.0, 1.0}, {1e-301, 1e-301, true}});
        const auto path = dir.Path("size.wav");
        CaptureStderr();
        ASSERT_EQ(set.WritetoWAVEFile(path.c_str()), 0);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(std::filesystem::file_size(path), c.bytes) << c.fs << " " << c.bits << " " << c.duration;
    }
}

TEST_F(WaveRender, RefusedSetsOpenNoFile)
{
    struct Case {
        const char* what;
        std::uint32_t fs;
        std::uint16_t bits;
        double duration;
        std::vector<Signal> signals;
    };
    // Each set breaks one rule. A muted signal is still checked, and half the rate itself is
    // already too high. 48000 x 50000 samples of 2 bytes make 4.8e9 bytes, above 2^32 - 1. In the
    // last case the sound is just 2 samples long, but 2147483648 x 2 bytes per second is exactly
    // 2^32.
    const Case cases[] = {
        {"muted signal at half the sampling rate", 8000, 16, 0.1, {{440.0, 1.0}, {4000.0, 1.0, true}}},
        {"data larger than the 32-bit size fields", 48000, 16, 50000.0, {{440.0, 1.0}}},
        {"a duration whose sample count overflows", 48000, 8, 1e300, {{440.0, 1.0}}},
        {"ratios whose sum overflows", 8000, 16, 0.1, {{440.0, 1e308}, {880.0, 1e308}}},
        {"a byte rate beyond 32 bits", 2147483648u, 16, 1e-9, {{440.0, 1.0}}},
    };
    for (const Case& c : cases) {
        SynSine set;
        Fill(set, c.fs, c.bits, c.duration, 1.0, c.signals);
        const auto path = dir.Path("refused.wav");
        CaptureStderr();
        EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), -1) << c.what;
        EXPECT_EQ(GetCapturedStderr(), "SynSine::WritetoWAVE:設定された合成情報が不正です\n");
        // The check has to come before the open, or a refused set would leave an empty file or
        // destroy an existing one.
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }

    // A set that was never filled is refused in the same way, with the same line.
    SynSine empty;
    CaptureStderr();
    EXPECT_EQ(empty.WritetoWAVEFile(dir.Path("empty.wav").c_str()), -1);
    EXPECT_EQ(GetCapturedStderr(), "SynSine::WritetoWAVE:設定された合成情報が不正です\n");
}

TEST_F(WaveRender, LargestSizeThatFitsIsAccepted)
{
    // 2^32 - 1 - 36 bytes of data is the most the header can describe; an 8-bit
    // sound of exactly that many samples passes the size check.
    SynSine set;
    const double samples = 4294967295.0 - 36.0;
    Fill(set, 48000, 8, samples / 48000.0, 1.0, {{440.0, 1.0}});
    EXPECT_TRUE(set.SizeFitsWave());
    EXPECT_EQ(set.SampleCount(), 4294967259u);
    // Going over by two samples leaves room for rounding: the count is the duration times the rate
    // with its fraction cut off, so a product just under a whole number would lose one sample.
    set.SetDuration((samples + 2.0) / 48000.0);
    EXPECT_FALSE(set.SizeFitsWave());

    // The byte rate fSamp x B is a 32-bit field too.
    Fill(set, 2147483647u, 16, 1e-9, 1.0, {{440.0, 1.0}});
    // 2147483647 x 2 = 4294967294 still fits; one hertz more gives 2^32 and does not. At 8 bits
    // that same rate needs half as many bytes per second and fits again, so the answer must follow
    // the setters.
    EXPECT_TRUE(set.SizeFitsWave());
    set.SetfSamp(2147483648u);
    EXPECT_FALSE(set.SizeFitsWave());
    set.SetnBit(8);
    EXPECT_TRUE(set.SizeFitsWave());
}

TEST_F(WaveRender, MissingDirectoryGivesMinusThree)
{
    SynSine set;
    // The set itself is valid, so the result can come only from opening the file and not from the
    // earlier check.
    Fill(set, 8000, 16, 0.1, 1.0, {{440.0, 1.0}});
    const auto path = dir.Path("no-such-dir") / "tone.wav";
    CaptureStderr();
    EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), -3);
    EXPECT_EQ(GetCapturedStderr(), "SynSine::WritetoWAVE:出力ファイルを開けませんでした\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Renders in a child process whose files may grow to at most limitBytes, as
// on a full disk.
int RenderWithFileSizeLimit(const SynSine& set, const std::filesystem::path& path, rlim_t limitBytes)
{
    // The limit belongs to the child process, so the parent can go on writing and reading its own
    // files. The child inherits the redirected stderr, which lets the parent's capture see the
    // diagnostic.
    return RunInChild({.fileSizeLimit = limitBytes}, [&] { return set.WritetoWAVEFile(path.c_str()); });
}

TEST_F(WaveRender, FullDiskLeavesTheOldFileAndNoPartialOne)
{
    struct Case {
        const char* what;
        double duration;  // at 8000 Hz, 16 bits
        rlim_t limit;
    };
    // Both sounds exceed their limits: 10 s is 80000 samples, 160044 bytes with the header,
    // against 60000; 0.1 s is 1644 bytes against 1000.
    const Case cases[] = {
        // Fails in the middle of the sample loop.
        {"large file", 10.0, 60000},
        // Fits the stream's buffer; only the final flush can notice.
        {"small file", 0.1, 1000},
    };
    for (const Case& c : cases) {
        for (bool existed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (existed ? ", replacing a file" : ", new file"));
            SynSine set;
            Fill(set, 8000, 16, c.duration, 1.0, {{440.0, 1.0}});
            const auto path = dir.Path("full.wav");
            // The cases share one path, and a pass with an existing file leaves it there, so it is
            // removed before the next.
            std::filesystem::remove(path);
            if (existed) WriteBytes(path, "the user's earlier file");
            CaptureStderr();
            EXPECT_EQ(RenderWithFileSizeLimit(set, path, c.limit), -5);
            EXPECT_EQ(GetCapturedStderr(), "SynSine::WritetoWAVE:データ出力に失敗しました\n");
            if (existed) {
                const auto bytes = ReadBytes(path);
                EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the user's earlier file");
                // The listing must hold this one name, so a temporary file left behind under any
                // other name fails the test too.
                EXPECT_EQ(dir.Entries(), std::vector<std::string>{"full.wav"}) << "no partial file beside it";
            } else {
                EXPECT_TRUE(dir.Entries().empty()) << "no partial file";
            }
        }
    }
}

TEST_F(WaveRender, DeviceThatIsFullIsWrittenInPlaceAndReported)
{
    // /dev/full takes the open but refuses every byte: a device is never
    // replaced, and its failure still comes back as -5.
    SynSine set;
    // 80 samples make 204 bytes with the header, few enough to sit in a stream buffer, so the
    // refusal may not appear until the flush.
    Fill(set, 8000, 16, 0.01, 1.0, {{440.0, 1.0}});
    CaptureStderr();
    EXPECT_EQ(set.WritetoWAVEFile("/dev/full"), -5);
    EXPECT_EQ(GetCapturedStderr(), "SynSine::WritetoWAVE:データ出力に失敗しました\n");
    // Had a finished file been renamed over the path, it would now be a regular file; the node
    // must still be a character device.
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

TEST_F(WaveRender, ReplacingKeepsModeAndFollowsLinks)
{
    SynSine set;
    Fill(set, 8000, 8, 0.01, 1.0, {{440.0, 1.0}});

    const auto fresh = dir.Path("fresh.wav");
    // The mask is fixed for this render so that the expected mode does not depend on the
    // environment: 0666 without the bits of 022 is 0644.
    const mode_t mask = ::umask(022);
    ASSERT_EQ(set.WritetoWAVEFile(fresh.c_str()), 0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(fresh).permissions(),
              std::filesystem::perms(0644)) << "a new file gets the mode fopen would give it";

    const auto kept = dir.Path("kept.wav");
    WriteBytes(kept, "old");
    ::chmod(kept.c_str(), 0640);
    ASSERT_EQ(set.WritetoWAVEFile(kept.c_str()), 0);
    // 0640 differs from the 0644 checked above, so a replacement given the mode of a new file
    // under that mask would be noticed.
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::filesystem::file_size(kept), 44u + 80u);

    const auto link = dir.Path("link.wav");
    std::filesystem::create_symlink(kept, link);
    // Puts the three-byte content back, so the size check below cannot pass on the result of the
    // previous render.
    WriteBytes(kept, "old");
    ASSERT_EQ(set.WritetoWAVEFile(link.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(std::filesystem::file_size(kept), 44u + 80u) << "the file it names is replaced";
}

}  // namespace
