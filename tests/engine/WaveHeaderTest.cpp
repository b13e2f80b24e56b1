// The primitive writers and the 44-byte header, on streams that accept
// everything and on streams that refuse from a chosen byte on.
#include <gtest/gtest.h>

#include <string>

#include "FailingStream.h"
#include "SynSine.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Checks the byte writers of SynSine and the WAVE header built from them by sending output to
// in-memory streams and comparing what arrived. Bytes are turned into spaced hex text, so a
// mismatch reads like a dump. The integer and text writers report how many bytes got through, and
// the header tests show what follows from a short count: a negative code for the field, one line
// on stderr and no further fields. No samples are rendered here, so a set needs just a rate, a bit
// depth and a duration that suit the case.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The unsigned type matters: with a signed char, a byte such as 0xD4 would be negative and c
    // >> 4 would index before the table.
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// One 100 Hz signal completes the set; the header bytes expected in these tests follow from the
// rate, the depth and the duration alone.
void MakeSet(SynSine& set, std::uint32_t fs, std::uint16_t bits, double duration)
{
    set.AllocSynSine(fs, bits, duration, 1, true);
    set.SetFrequency(0, 100.0);
    set.SetAmplitude(0, 1.0);
}

TEST(WriteInt, LittleEndianTwosComplement)
{
    struct Case {
        std::int32_t value;
        std::uint16_t n;
        const char* hex;
    };
    // Negative values show the two's complement cut to n bytes: -300 is FFFFFED4 in 32 bits, so
    // its low two bytes go out as D4 FE.
    const Case cases[] = {{11025, 4, "11 2B 00 00"}, {-300, 2, "D4 FE"}, {-1, 2, "FF FF"},
                          {-256, 2, "00 FF"},        {217, 1, "D9"},       {-32767, 2, "01 80"}};
    for (const Case& c : cases) {
        FailingStream stream(1000);
        EXPECT_EQ(SynSine::WriteInt(c.value, c.n, stream.Get()), c.n);
        EXPECT_EQ(Hex(stream.Bytes()), c.hex) << c.value;
    }
}

TEST(WriteInt, CountsOnlyTheBytesThatWereWritten)
{
    // The stream takes three of the four bytes, so the count is 3 and the most significant byte,
    // 01, is the one lost.
    FailingStream stream(3);
    EXPECT_EQ(SynSine::WriteInt(0x01020304, 4, stream.Get()), 3);
    EXPECT_EQ(Hex(stream.Bytes()), "04 03 02");
}

TEST(WriteInt, RefusesMoreBytesThanAValueHas)
{
    // An int32_t has four bytes, so 5 is the first width refused. The result is 0 with nothing
    // written, not a four-byte prefix.
    for (std::uint16_t n : {5, 8, 64, 65535}) {
        FailingStream stream(1000);
        EXPECT_EQ(SynSine::WriteInt(-1, n, stream.Get()), 0) << n;
        EXPECT_EQ(stream.Bytes(), "") << n;
    }
}

TEST(WriteChars, WritesWithoutTerminator)
{
    FailingStream stream(1000);
    EXPECT_EQ(SynSine::WriteChars("fmt ", stream.Get()), 4);
    EXPECT_EQ(stream.Bytes(), std::string("fmt "));

    FailingStream shortStream(2);
    EXPECT_EQ(SynSine::WriteChars("RIFF", shortStream.Get()), 2);
}

TEST(WriteWAVEHeader, CanonicalBytes)
{
    struct Case {
        std::uint32_t fs;
        std::uint16_t bits;
        double duration;
        const char* hex;
    };
    // First case: 11025 x 0.5 = 5512.5, cut to 5512 samples, gives 11024 data bytes (10 2B) and a
    // RIFF size of 11024 + 36 = 11060 (34 2B). The byte rate is 11025 x 2 = 22050 (22 56).
    const Case cases[] = {
        // 5512 samples (the half sample dropped), 2 bytes each.
        {11025, 16, 0.5,
         "52 49 46 46 34 2B 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 "
         "11 2B 00 00 22 56 00 00 02 00 10 00 64 61 74 61 10 2B 00 00"},
        // 8036 = 8000 + 36, 8000 bytes per second, block 1, 8 bits.
        {8000, 8, 1.0,
         "52 49 46 46 64 1F 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 "
         "40 1F 00 00 40 1F 00 00 01 00 08 00 64 61 74 61 40 1F 00 00"},
        // Shorter than one sample period: N = 0.
        {8000, 16, 0.0001,
         "52 49 46 46 24 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 "
         "40 1F 00 00 80 3E 00 00 02 00 10 00 64 61 74 61 00 00 00 00"},
        // 8-bit with odd N = 5: data size 5, RIFF size 41, no pad byte counted.
        {8000, 8, 0.000625,
         "52 49 46 46 29 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 "
         "40 1F 00 00 40 1F 00 00 01 00 08 00 64 61 74 61 05 00 00 00"},
    };
    for (const Case& c : cases) {
        SynSine set;
        MakeSet(set, c.fs, c.bits, c.duration);
        FailingStream stream(1000);
        CaptureStderr();
        EXPECT_EQ(set.WriteWAVEHeader(stream.Get()), 0);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(Hex(stream.Bytes()), c.hex) << c.fs << " Hz " << c.bits << " bit " << c.duration << " s";
    }
}

TEST(WriteWAVEHeader, StopsAtTheFirstFieldNotWritten)
{
    // Each field's offset in the header, and the code and line of its failure.
    struct Case {
        long acceptBytes;
        int code;
        const char* message;
    };
    // Codes run from -1 to -13 in field order. The limits 3, 26 and 43 end inside a field, which
    // must fail with the same code as a field refused from its first byte.
    const Case cases[] = {
        {0, -1, "SynSine::WriteWAVEHeader:グループIDの出力に失敗しました"},
        {3, -1, "SynSine::WriteWAVEHeader:グループIDの出力に失敗しました"},
        {4, -2, "SynSine::WriteWAVEHeader:Formatチャンク以降のサイズの出力に失敗しました"},
        {8, -3, "SynSine::WriteWAVEHeader:riffタイプの出力に失敗しました"},
        {12, -4, "SynSine::WriteWAVEHeader:FormatチャンクIDの出力に失敗しました"},
        {16, -5, "SynSine::WriteWAVEHeader:Formatチャンクのサイズの出力に失敗しました"},
        {20, -6, "SynSine::WriteWAVEHeader:フォーマットID:PCMの出力に失敗しました"},
        {22, -7, "SynSine::WriteWAVEHeader:チャネル数の出力に失敗しました"},
        {24, -8, "SynSine::WriteWAVEHeader:サンプリング周波数の出力に失敗しました"},
        {26, -8, "SynSine::WriteWAVEHeader:サンプリング周波数の出力に失敗しました"},
        {28, -9, "SynSine::WriteWAVEHeader:平均データ速度の出力に失敗しました"},
        {32, -10, "SynSine::WriteWAVEHeader:ブロックサイズの出力に失敗しました"},
        {34, -11, "SynSine::WriteWAVEHeader:量子化ビット数の出力に失敗しました"},
        {36, -12, "SynSine::WriteWAVEHeader:DataチャンクIDの出力に失敗しました"},
        {40, -13, "SynSine::WriteWAVEHeader:Dataチャンクのサイズの出力に失敗しました"},
        {43, -13, "SynSine::WriteWAVEHeader:Dataチャンクのサイズの出力に失敗しました"},
    };
    SynSine set;
    MakeSet(set, 11025, 16, 0.5);
    // One set serves all the cases, so a failed header must leave nothing behind in it that
    // changes the next attempt.
    for (const Case& c : cases) {
        FailingStream stream(c.acceptBytes);
        CaptureStderr();
        EXPECT_EQ(set.WriteWAVEHeader(stream.Get()), c.code) << c.acceptBytes;
        EXPECT_EQ(GetCapturedStderr(), std::string(c.message) + "\n");
        // Bytes accepted before the failure stay in the stream, including the first part of a
        // broken field; the writer does not take them back.
        EXPECT_EQ(static_cast<long>(stream.Bytes().size()), c.acceptBytes);
    }
}

TEST(WriteWAVEHeader, LaterFieldsAreNotAttempted)
{
    // The stream refuses the sampling frequency's bytes but would take more
    // afterwards: nothing more may be written once a field failed.
    struct Recorder {
        std::string bytes;
        // Makes the refusal happen once. The recorded size stays at 24 after it, so without this
        // count every later write would be refused too, and a field wrongly attempted afterwards
        // would go unseen.
        int refused = 0;
    } recorder;
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
        auto* r = static_cast<Recorder*>(cookie);
        if (r->bytes.size() == 24 && r->refused == 0) {
            ++r->refused;
            return -1;
        }
        r->bytes.append(data, size);
        return static_cast<ssize_t>(size);
    };
    std::FILE* stream = ::fopencookie(&recorder, "wb", io);
    // Unbuffered, so a byte reaches the callback while its field is being written. With a buffer
    // the refusal would surface at a flush, too late to tie it to the sampling frequency.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    SynSine set;
    MakeSet(set, 11025, 16, 0.5);
    CaptureStderr();
    EXPECT_EQ(set.WriteWAVEHeader(stream), -8);
    EXPECT_EQ(GetCapturedStderr(), "SynSine::WriteWAVEHeader:サンプリング周波数の出力に失敗しました\n");
    std::fclose(stream);
    // 24 bytes precede the field and three of its four get through, making 27. WriteInt therefore
    // goes on after a refused byte, and it is the short count that stops the header.
    EXPECT_EQ(recorder.bytes.size(), 27u) << "the three other bytes of the field itself, and not one more";
}

}  // namespace
