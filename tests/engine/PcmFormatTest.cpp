// The PCM encodings against the window's quantization and values worked out
// by hand, the dither's statistics and independence of chunking, and the
// WAVE headers' sizes, boundaries and RF64 fields. Files read back by sox and
// Python: check_pcm_readers.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "FailingStream.h"
#include "PcmFormat.h"
#include "SampleFormat.h"
#include "SynSine.h"

namespace {

// Bytes come out in memory order, high half first, with a space before every byte but the first. A
// little-endian 24-bit 8388607 therefore reads "FF FF 7F", and n = 0 gives an empty string.
std::string Hex(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t k = 0; k < n; ++k) {
        if (!text.empty()) text += ' ';
        text += digits[bytes[k] >> 4];
        text += digits[bytes[k] & 15];
    }
    return text;
}

// Puts together a little-endian field of n bytes, up to the eight that fit the result. The offset
// and n must lie within the string, since operator[] does not check them. The cast to unsigned
// char keeps a byte such as 0xFF from being sign-extended over the higher bytes.
std::uint64_t Field(const std::string& bytes, std::size_t offset, unsigned n)
{
    std::uint64_t value = 0;
    for (unsigned k = 0; k < n; ++k) value |= std::uint64_t{static_cast<unsigned char>(bytes[offset + k])} << (8 * k);
    return value;
}

// The stream takes 1000 bytes, more than the longest header checked here (80 bytes, plus 36 for
// RF64), so a short result means the writer stopped by itself. The returned count is checked
// against what arrived, which covers every test that gets its header this way.
std::string Header(const PcmFormat& format, std::uint64_t frames)
{
    FailingStream stream(1000);
    const std::size_t written = WritePcmHeader(format, frames, stream.Get());
    EXPECT_EQ(written, stream.Bytes().size());
    return stream.Bytes();
}

// The integer value of each sample of encoded bytes (8-bit unsigned as it stands).
std::vector<std::int64_t> Decode(const PcmFormat& format, const std::vector<unsigned char>& bytes)
{
    // Bytes left over after the last whole sample are ignored. Callers pass integer encodings; a
    // Float32 sample would come out as its bit pattern read as an integer.
    const unsigned width = format.BytesPerSample();
    std::vector<std::int64_t> values;
    for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
        std::uint64_t u = 0;
        for (unsigned k = 0; k < width; ++k) u |= std::uint64_t{bytes[i + k]} << (8 * k);
        const unsigned bits = 8 * width;
        // Sign extension by hand, as a 24-bit sample has no type of its own: 01 00 80 is u =
        // 8388609, its top bit is set, and 8388609 - 16777216 = -8388607. The 64-bit shift also
        // holds for 32-bit samples, where it is by 32.
        const bool negative = format.encoding != PcmEncoding::Unsigned8 && (u >> (bits - 1)) != 0;
        values.push_back(negative ? static_cast<std::int64_t>(u) - (std::int64_t{1} << bits)
                                  : static_cast<std::int64_t>(u));
    }
    return values;
}

TEST(PcmEncoder, EightAndSixteenBitsAreTheWindowsBytes)
{
    // Values around every boundary: steps and half steps, clipping (amp above
    // 1), zeros of both signs, NaN, and a dense sweep.
    std::vector<double> s = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 1e-9, -1e-9, std::nan("")};
    // The sweep runs to 3000 / 2345.678, about 1.28, so it passes full scale on both sides even at
    // amp 1. At peak 1 it puts about 18 values in each 8-bit step.
    for (int k = -3000; k <= 3000; ++k) s.push_back(k / 2345.678);
    for (auto encoding : {PcmEncoding::Unsigned8, PcmEncoding::Signed16}) {
        // A peak of 2.5e-3 means a gain 400 times that of peak 1, so nearly the whole sweep clips.
        // A peak of 0 is the silent sound, where dividing by the peak must not get through.
        for (double peak : {1.0, 0.37, 2.5e-3, 0.0}) {
            for (double amp : {1.0, 0.5, 1.7}) {
                const PcmFormat format{44100, 1, encoding};
                const SampleFormat window = SampleFormat::ForBits(format.BitsPerSample(), peak);
                // Compared for exact equality: a gain that differs in its last bit could push a
                // product over a whole number, and truncation would then give another integer. The
                // assertion stops the test here, before thousands of samples fail for the same
                // cause.
                ASSERT_EQ(format.Gain(peak), window.g);
                std::vector<unsigned char> ours(s.size() * format.BytesPerSample());
                PcmEncoder(format, format.Gain(peak), amp, false).Encode(s.data(), s.size(), 0, ours.data());
                const std::vector<std::int64_t> values = Decode(format, ours);
                for (std::size_t i = 0; i < s.size(); ++i) {
                    ASSERT_EQ(values[i], window.Quantize(amp, s[i]))
                        << format.BitsPerSample() << " bits, peak " << peak << ", amp " << amp << ", s " << s[i];
                }
            }
        }
    }
}

TEST(PcmEncoder, ValuesWorkedOutByHand)
{
    struct Case {
        PcmEncoding encoding;
        double s, amp;
        const char* hex;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {PcmEncoding::Unsigned8, 0.0, 1.0, "80"},
        {PcmEncoding::Unsigned8, -1.0, 1.0, "01"},
        {PcmEncoding::Signed24, 1.0, 1.0, "FF FF 7F"},           // 8388607
        {PcmEncoding::Signed24, -1.0, 1.0, "01 00 80"},          // -8388607
        {PcmEncoding::Signed24, 0.5, 1.0, "FF FF 3F"},           // 4194303.5 truncated
        {PcmEncoding::Signed24, -0.5, 1.0, "01 00 C0"},          // -4194303.5 truncated toward zero
        {PcmEncoding::Signed24, -1.0, 2.0, "00 00 80"},          // clipped to -8388608
        {PcmEncoding::Signed24, 1.0, 2.0, "FF FF 7F"},           // clipped to 8388607
        {PcmEncoding::Signed32, 1.0, 1.0, "FF FF FF 7F"},        // 2147483647
        {PcmEncoding::Signed32, -1.0, 1.0, "01 00 00 80"},       // -2147483647
        {PcmEncoding::Signed32, 0.5, 1.0, "FF FF FF 3F"},        // 1073741823.5 truncated
        {PcmEncoding::Signed32, 1.0, 1.5, "FF FF FF 7F"},        // clipped, no wrap-around
        {PcmEncoding::Signed32, -1.0, 1.5, "00 00 00 80"},       // clipped to -2147483648
        {PcmEncoding::Signed32, 3.5 / 2147483647.0, 1.0, "03 00 00 00"},  // 3.5 truncated
        {PcmEncoding::Signed32, nan, 1.0, "00 00 00 80"},        // as the window: NaN is the lowest value
        {PcmEncoding::Float32, 0.5, 1.0, "00 00 00 3F"},
        {PcmEncoding::Float32, -1.0, 1.0, "00 00 80 BF"},
        {PcmEncoding::Float32, 1.0, 2.0, "00 00 00 40"},         // floats are not clipped
        {PcmEncoding::Float32, 0.1, 1.0, "CD CC CC 3D"},         // 0.1 rounded to the nearest float
    };
    for (const Case& c : cases) {
        const PcmFormat format{48000, 1, c.encoding};
        // Four bytes hold the widest encodings, Signed32 and Float32. A narrower sample fills the
        // front, and the returned count says how much of it to compare.
        unsigned char out[4] = {};
        for (bool dither : {false, true}) {
            // Dither may change integers by a step; floats never.
            if (dither && !format.IsFloat()) continue;
            // The single double is passed as a mono block of one frame, at frame 0. With a peak of
            // 1 the gain is the encoding's full scale, so 0.5 in 24 bits is 0.5 x 8388607 =
            // 4194303.5 before truncation.
            const std::size_t n = PcmEncoder(format, format.Gain(1.0), c.amp, dither).Encode(&c.s, 1, 0, out);
            ASSERT_EQ(n, format.BytesPerSample());
            EXPECT_EQ(Hex(out, n), c.hex) << static_cast<int>(c.encoding) << " s " << c.s << " amp " << c.amp;
        }
    }
    // A float's g is 1 / peak: the peak is 1.0.
    const PcmFormat floats{48000, 1, PcmEncoding::Float32};
    EXPECT_EQ(floats.Gain(4.0), 0.25);
    // A peak of zero gives a gain of zero, not infinity: silence times infinity would be NaN in
    // every sample.
    EXPECT_EQ(floats.Gain(0.0), 0.0);
}

TEST(TpdfDither, TriangularOfOneStepAndIndependent)
{
    // 400000 frames of three channels are 1.2 million values. The tolerances below are set for
    // this count, so a smaller one needs wider limits.
    constexpr std::uint64_t kFrames = 400000;
    constexpr std::uint16_t kChannels = 3;
    constexpr int kBins = 20;
    std::vector<double> d;
    d.reserve(kFrames * kChannels);
    // Frames far apart too: the generator has no state to run out.
    for (std::uint64_t n = 0; n < kFrames; ++n) {
        // The second half of the frames is moved up by 2^40, beyond what a 32-bit frame counter
        // could tell apart. A dither that dropped the high bits would repeat itself there.
        const std::uint64_t frame = n < kFrames / 2 ? n : (std::uint64_t{1} << 40) + n;
        for (std::uint16_t c = 0; c < kChannels; ++c) d.push_back(TpdfDither(frame, c));
    }
    double sum = 0.0, squares = 0.0, lowest = 1.0, highest = -1.0;
    std::vector<double> bins(kBins);
    for (double x : d) {
        sum += x;
        squares += x * x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        // Maps [-1, 1) to bins 0 to 19: x = 0.05 gives 1.05 / 2 x 20 = 10.5, bin 10. The upper end
        // has to stay open, as x = 1 would give index 20, one past the last bin.
        bins[static_cast<int>((x + 1.0) / 2.0 * kBins)] += 1.0;
    }
    const double count = static_cast<double>(d.size());
    EXPECT_GE(lowest, -1.0);
    EXPECT_LT(highest, 1.0);
    EXPECT_NEAR(sum / count, 0.0, 0.003);          // standard error 0.0004
    EXPECT_NEAR(squares / count, 1.0 / 6.0, 0.002);  // the triangle's variance
    for (int b = 0; b < kBins; ++b) {
        // The triangle 1 - |x| integrated over the bin.
        const double x0 = -1.0 + 2.0 * b / kBins, x1 = x0 + 2.0 / kBins;
        // The triangle's area to the left of x, in two pieces that meet at 1/2 for x = 0: it is 0
        // at -1 and 1 at 1.
        const auto cdf = [](double x) { return x < 0 ? (1 + x) * (1 + x) / 2 : 1 - (1 - x) * (1 - x) / 2; };
        const double expected = (cdf(x1) - cdf(x0)) * count;
        // The outermost bins set the tolerance: each has an area of 0.1 x 0.1 / 2 = 0.005, so 6000
        // values are expected with a standard deviation of about 77. Four percent is 240, some
        // three deviations.
        EXPECT_NEAR(bins[b], expected, 0.04 * expected) << "bin " << b;
    }
    // Neighbouring channels and frames are uncorrelated.
    double acrossChannels = 0.0, acrossFrames = 0.0;
    // The values are interleaved, frame n's channel c at n x 3 + c. The loop ends one frame early
    // because the second sum reads frame n + 1.
    for (std::uint64_t n = 0; n + 1 < kFrames; ++n) {
        acrossChannels += d[n * kChannels] * d[n * kChannels + 1];
        acrossFrames += d[n * kChannels] * d[(n + 1) * kChannels];
    }
    // Dividing by the frame count times the variance, 1/6, turns the sum of products into a
    // correlation: 1 for equal sequences, 0 for independent ones. The standard error is about
    // 0.0016, so the limit leaves ample room for chance.
    EXPECT_NEAR(acrossChannels / (kFrames / 6.0), 0.0, 0.015);
    EXPECT_NEAR(acrossFrames / (kFrames / 6.0), 0.0, 0.015);
}

TEST(PcmEncoder, DitherResolvesBelowAStep)
{
    // A constant value between two steps: without dither always the same
    // integer; with it the integers around, whose mean follows the value
    // (truncation toward zero moves it half a step toward zero).
    struct Case {
        PcmEncoding encoding;
        double v;  // the value before the zero level; g = 1
    };
    const Case cases[] = {{PcmEncoding::Unsigned8, 10.3},    {PcmEncoding::Unsigned8, -10.3},
                          {PcmEncoding::Signed16, 1000.3},   {PcmEncoding::Signed16, -1000.3},
                          {PcmEncoding::Signed24, 123456.75}, {PcmEncoding::Signed32, -1e9 - 0.25}};
    constexpr std::size_t kFrames = 200000;
    for (const Case& c : cases) {
        const PcmFormat format{48000, 1, c.encoding};
        // Unsigned 8-bit samples are truncated after 128 is added, so -10.3 becomes 117.7 and then
        // 117, not 128 - 10 = 118. The expected values therefore have to be worked out from v with
        // the zero level in it.
        const double zero = c.encoding == PcmEncoding::Unsigned8 ? 128.0 : 0.0;
        const double v = c.v + zero;
        const std::vector<double> s(kFrames, c.v);
        std::vector<unsigned char> bytes(kFrames * format.BytesPerSample());
        // With gain and amplitude both 1 the input is already in steps, so c.v reaches the
        // quantizer unscaled.
        PcmEncoder(format, 1.0, 1.0, false).Encode(s.data(), kFrames, 0, bytes.data());
        for (std::int64_t q : Decode(format, bytes)) ASSERT_EQ(q, static_cast<std::int64_t>(v));
        PcmEncoder(format, 1.0, 1.0, true).Encode(s.data(), kFrames, 0, bytes.data());
        double sum = 0.0;
        for (std::int64_t q : Decode(format, bytes)) {
            // q = trunc(v + d) with d in [-1, 1).
            ASSERT_GE(static_cast<double>(q), std::trunc(v - 1.0)) << c.v;
            ASSERT_LE(static_cast<double>(q), std::trunc(v + 1.0)) << c.v;
            sum += static_cast<double>(q);
        }
        // The direction follows the sign of v after the zero level is added, so both 8-bit cases
        // move down: 138.3 averages 137.8. The negative 16-bit case moves up, from -1000.3 to
        // -999.8.
        const double towardZero = v > 0 ? -0.5 : 0.5;
        EXPECT_NEAR(sum / kFrames, v + towardZero, 0.01) << c.v;  // standard error 0.0011
    }
}

TEST(PcmEncoder, AnyChunkingGivesTheSameBytes)
{
    constexpr std::size_t kFrames = 5000;
    const PcmFormat format{96000, 6, PcmEncoding::Signed24};
    // A fixed seed repeats the same input on every run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> s(kFrames * format.channels);
    for (double& x : s) x = uniform(random);
    // One const encoder serves the whole run and all the chunks. Nothing may carry over from one
    // call to the next, or the order of the calls would show in the bytes.
    const PcmEncoder encoder(format, format.Gain(1.0), 0.9, true);
    const std::size_t block = format.BlockBytes();
    std::vector<unsigned char> whole(kFrames * block);
    ASSERT_EQ(encoder.Encode(s.data(), kFrames, 0, whole.data()), whole.size());
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{333}, std::size_t{4096}}) {
        std::vector<unsigned char> pieces(whole.size());
        // Backwards, as threads may finish in any order.
        for (std::size_t end = kFrames; end > 0;) {
            // The frames left over fall to the piece at the start: chunks of 4096 give frames 904
            // to 4999, then 0 to 903.
            const std::size_t first = end > chunk ? end - chunk : 0;
            // Input moves by channels and output by block bytes, 18 here for six 24-bit samples.
            // The third argument is the frame's place in the whole sound, from which the dither is
            // drawn; passing 0 would repeat the first frames' dither in every piece.
            encoder.Encode(s.data() + first * format.channels, end - first, first, pieces.data() + first * block);
            end = first;
        }
        EXPECT_TRUE(pieces == whole) << "chunks of " << chunk;
    }
    // The dither did something: without it the bytes differ.
    std::vector<unsigned char> plain(whole.size());
    PcmEncoder(format, format.Gain(1.0), 0.9, false).Encode(s.data(), kFrames, 0, plain.data());
    // Without this check, an encoder that ignored its dither flag would pass the comparisons
    // above.
    EXPECT_FALSE(plain == whole);
}

TEST(WritePcmHeader, WindowFormatsAreTheWindowsHeader)
{
    struct Case {
        std::uint32_t fs;
        std::uint16_t bits;
        double duration;
    };
    // Some durations are no whole number of frames: 11025 x 0.5 is 5512.5 and 8000 x 0.0001 is
    // 0.8. The frame count is taken from the set itself, so its rounding cannot make the two
    // headers differ.
    const Case cases[] = {{11025, 16, 0.5}, {8000, 8, 1.0}, {8000, 8, 0.000625}, {8000, 16, 0.0001}};
    for (const Case& c : cases) {
        SynSine set;
        ASSERT_EQ(set.AllocSynSine(c.fs, c.bits, c.duration, 1, true), 0);
        set.SetFrequency(0, 100.0);
        FailingStream window(1000);
        ASSERT_EQ(set.WriteWAVEHeader(window.Get()), 0);
        const PcmFormat format{c.fs, 1, c.bits == 8 ? PcmEncoding::Unsigned8 : PcmEncoding::Signed16};
        EXPECT_EQ(Header(format, set.SampleCount()), window.Bytes()) << c.fs << " Hz " << c.bits << " bits";
    }
}

TEST(WritePcmHeader, EveryKindsSizesAndTags)
{
    struct Case {
        PcmEncoding encoding;
        std::uint16_t channels;
        std::size_t headerBytes;
        std::uint16_t tag;
        std::uint32_t fmtBytes;
    };
    // The header sizes add up from the chunks: 12 for RIFF and WAVE, 8 plus the fmt bytes, 12 for
    // a float's fact chunk and 8 for data's id and size. Plain PCM is 12 + 24 + 8 = 44, and six
    // float channels are 12 + 48 + 12 + 8 = 80.
    const Case cases[] = {
        {PcmEncoding::Unsigned8, 2, 44, 1, 16},       {PcmEncoding::Signed16, 2, 44, 1, 16},
        {PcmEncoding::Unsigned8, 6, 68, 0xFFFE, 40},  {PcmEncoding::Signed16, 3, 68, 0xFFFE, 40},
        {PcmEncoding::Signed24, 1, 68, 0xFFFE, 40},   {PcmEncoding::Signed32, 2, 68, 0xFFFE, 40},
        {PcmEncoding::Float32, 1, 58, 3, 18},         {PcmEncoding::Float32, 2, 58, 3, 18},
        {PcmEncoding::Float32, 6, 80, 0xFFFE, 40},    {PcmEncoding::Signed24, 10, 68, 0xFFFE, 40},
    };
    constexpr std::uint64_t kFrames = 1001;
    for (const Case& c : cases) {
        const PcmFormat format{44100, c.channels, c.encoding};
        const std::string h = Header(format, kFrames);
        const std::uint64_t data = kFrames * format.BlockBytes();
        EXPECT_EQ(h.size(), c.headerBytes);
        EXPECT_EQ(PcmHeaderBytes(format, kFrames), c.headerBytes);
        EXPECT_EQ(PcmLayoutOf(format, kFrames).dataBytes, data);
        EXPECT_EQ(h.substr(0, 4), "RIFF");
        // The RIFF size leaves out its own id and size field, hence the 8 taken off.
        EXPECT_EQ(Field(h, 4, 4), c.headerBytes - 8 + data);
        EXPECT_EQ(Field(h, 16, 4), c.fmtBytes);
        EXPECT_EQ(Field(h, 20, 2), c.tag);
        EXPECT_EQ(Field(h, 22, 2), c.channels);
        EXPECT_EQ(Field(h, 32, 2), format.BlockBytes());
        EXPECT_EQ(h.substr(h.size() - 8, 4), "data");
        EXPECT_EQ(Field(h, h.size() - 4, 4), data);
        if (format.IsFloat()) {
            // The fact chunk is the 12 bytes before data's 8, so it is found from the end whatever
            // the length of fmt. The explicit length of 8 keeps the zero bytes, at which a plain C
            // string would end.
            EXPECT_EQ(h.substr(h.size() - 20, 8), std::string("fact\x04\0\0\0", 8));
            EXPECT_EQ(Field(h, h.size() - 12, 4), kFrames);
        }
        if (c.tag == 0xFFFE) {
            EXPECT_EQ(Field(h, 36, 2), 22u);                   // cbSize
            EXPECT_EQ(Field(h, 38, 2), format.BitsPerSample());  // valid bits
            // Indexed by the channel count; each mask has as many bits set as there are channels,
            // such as 0x3F for six. Beyond eight channels the mask must be 0, which assigns no
            // speakers.
            const std::uint32_t masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
            EXPECT_EQ(Field(h, 40, 4), c.channels <= 8 ? masks[c.channels] : 0u);
            // The first two bytes of the subformat hold the tag that 0xFFFE displaced, 1 for
            // integers or 3 for floats; the other fourteen are the same for both.
            EXPECT_EQ(Hex(reinterpret_cast<const unsigned char*>(h.data()) + 44, 16),
                      format.IsFloat() ? "03 00 00 00 00 00 10 00 80 00 00 AA 00 38 9B 71"
                                       : "01 00 00 00 00 00 10 00 80 00 00 AA 00 38 9B 71");
        }
    }
}

TEST(WritePcmHeader, Rf64BeyondFourGiB)
{
    struct Case {
        PcmFormat format;
        std::uint64_t frames;
        bool rf64;
    };
    constexpr std::uint64_t kLargest32 = 0xFFFFFFFF;
    const PcmFormat stereo16{48000, 2, PcmEncoding::Signed16};
    const PcmFormat surroundFloat{48000, 6, PcmEncoding::Float32};
    // For stereo the limit is 1073741814 frames: 36 + 4 x 1073741814 = 4294967292 still fits, and
    // one frame more gives 4294967296. The float's 72 is its 80-byte header less 8, with 24 bytes
    // a frame.
    const Case cases[] = {
        // RIFF size 36 + 4 x frames: the last frame count a 32-bit field holds, and one more.
        {stereo16, (kLargest32 - 36) / 4, false},
        {stereo16, (kLargest32 - 36) / 4 + 1, true},
        {surroundFloat, (kLargest32 - 72) / 24, false},
        {surroundFloat, (kLargest32 - 72) / 24 + 1, true},
        {PcmFormat{384000, 8, PcmEncoding::Signed32}, std::uint64_t{1} << 40, true},
    };
    for (const Case& c : cases) {
        const std::string h = Header(c.format, c.frames);
        const PcmLayout layout = PcmLayoutOf(c.format, c.frames);
        const std::uint64_t data = c.frames * c.format.BlockBytes();
        ASSERT_EQ(h.size(), layout.headerBytes);
        EXPECT_EQ(layout.rf64, c.rf64);
        EXPECT_EQ(layout.dataBytes, data);
        EXPECT_EQ(h.substr(h.size() - 8, 4), "data");
        if (!c.rf64) {
            EXPECT_EQ(h.substr(0, 4), "RIFF");
            EXPECT_EQ(Field(h, 4, 4), h.size() - 8 + data);
            EXPECT_EQ(Field(h, h.size() - 4, 4), data);
            continue;
        }
        EXPECT_EQ(h.substr(0, 16), std::string("RF64\xFF\xFF\xFF\xFF" "WAVE" "ds64"));
        // Three 64-bit values and the 32-bit table length make 28 bytes. With the chunk's own 8
        // bytes after the first 12, fmt begins at 48.
        EXPECT_EQ(Field(h, 16, 4), 28u);
        EXPECT_EQ(Field(h, 20, 8), h.size() - 8 + data);  // RIFF size
        EXPECT_EQ(Field(h, 28, 8), data);                  // data size
        EXPECT_EQ(Field(h, 36, 8), c.frames);              // sample count
        EXPECT_EQ(Field(h, 44, 4), 0u);                    // table length
        EXPECT_EQ(h.substr(48, 4), "fmt ");
        // The 32-bit size holds all ones, the mark that sends a reader to ds64 for the real one.
        EXPECT_EQ(Field(h, h.size() - 4, 4), kLargest32);
        if (c.format.IsFloat()) {
            EXPECT_EQ(Field(h, h.size() - 12, 4), kLargest32);  // fact's frames
        }
    }
}

TEST(PcmFitsWave, OnlyBeyondWhatTheFieldsState)
{
    constexpr std::uint64_t kLargest64 = std::numeric_limits<std::uint64_t>::max();
    const PcmFormat octo32{384000, 8, PcmEncoding::Signed32};  // extensible, RF64: 68 + 36 bytes of header
    // This is 2^59 - 4 frames, for a RIFF size of 2^64 - 32. One more frame makes exactly 2^64,
    // which would wrap to 0 in 64 bits, so the check has to catch it without computing the plain
    // sum.
    const std::uint64_t lastFitting = (kLargest64 - (68 + 36 - 8)) / 32;
    struct Case {
        PcmFormat format;
        std::uint64_t frames;
        bool fits;
    };
    const Case cases[] = {
        {octo32, std::uint64_t{1} << 40, true},
        {octo32, lastFitting, true},
        {octo32, lastFitting + 1, false},
        {octo32, kLargest64, false},
        {PcmFormat{48000, 0, PcmEncoding::Signed16}, 10, false},          // no channel
        {PcmFormat{48000, 16383, PcmEncoding::Signed32}, 10, true},       // block 65532
        {PcmFormat{48000, 16384, PcmEncoding::Signed32}, 10, false},      // block 65536: past 16 bits
        {PcmFormat{384000, 2796, PcmEncoding::Signed32}, 10, true},       // 4294656000 bytes a second
        {PcmFormat{384000, 2797, PcmEncoding::Signed32}, 10, false},      // past 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PcmFitsWave(c.format, c.frames), c.fits) << c.format.channels << " channels, " << c.frames;
        if (!c.fits) {
            FailingStream stream(1000);
            // A format that does not fit is turned down before the first byte, so the stream stays
            // as it was and the caller has no partial header to deal with.
            EXPECT_EQ(WritePcmHeader(c.format, c.frames, stream.Get()), 0u);
            EXPECT_EQ(stream.Bytes(), "");
        }
    }
}

TEST(WritePcmHeader, RefusedBytesAreReported)
{
    const PcmFormat format{48000, 6, PcmEncoding::Float32};
    const std::size_t size = PcmHeaderBytes(format, 100);
    // Cuts the header at nothing, after one byte, inside it and one byte short of its 80. Each
    // must return 0, not the count that got through, so a caller can take any nonzero result as a
    // complete header.
    for (long accept : {0L, 1L, 44L, static_cast<long>(size) - 1}) {
        FailingStream stream(accept);
        EXPECT_EQ(WritePcmHeader(format, 100, stream.Get()), 0u) << accept;
    }
    // Room for exactly the header must be enough: success cannot depend on space beyond it.
    FailingStream stream(static_cast<long>(size));
    EXPECT_EQ(WritePcmHeader(format, 100, stream.Get()), size);
}

}  // namespace
