// The PCM encodings, their dither and their WAVE headers (RIFF, extensible, RF64).
#include "PcmFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "LittleEndian.h"
#include "SampleFormat.h"
#include "SineKernels.h"
#include "SplitMix.h"

namespace {

constexpr std::uint64_t kLargest32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kLargest16 = std::numeric_limits<std::uint16_t>::max();

// Chunk sizes of the header, in the order they appear.
constexpr std::uint64_t kChunkHeadBytes = 8;  // a chunk's id and 32-bit size
constexpr std::uint64_t kWaveIdBytes = 4;     // "WAVE", the RIFF chunk's form type
constexpr std::uint64_t kDs64Bytes = 28;      // RIFF size, data size, frames (64 bits each), table length 0
constexpr std::uint64_t kPcmFmtBytes = 16;    // tag, channels, rate, byte rate, block align, bits
constexpr std::uint64_t kFloatFmtBytes = 18;  // the same and cbSize 0: every non-PCM tag carries cbSize
constexpr std::uint16_t kExtensionBytes = 22; // cbSize: valid bits, channel mask, sub-format GUID
constexpr std::uint64_t kExtensibleFmtBytes = kFloatFmtBytes + kExtensionBytes;
constexpr std::uint64_t kFactBytes = 4;       // the frame count every non-PCM format states
constexpr std::size_t kLargestHeader =
    kChunkHeadBytes + kWaveIdBytes + kChunkHeadBytes + kDs64Bytes + kChunkHeadBytes + kExtensibleFmtBytes +
    kChunkHeadBytes + kFactBytes + kChunkHeadBytes;

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// Every KSDATAFORMAT_SUBTYPE GUID is the format tag as its first 32 bits
// followed by these 12 bytes (-0000-0010-8000-00AA00389B71).
constexpr unsigned char kSubFormatGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                  0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The speaker layouts programs assume for 1 to 8 channels: mono is the front
// centre, then stereo, 3.0, quad, 5.0, 5.1, 6.1 and 7.1 as Windows names them.
// Beyond 8 no position is claimed (0).
constexpr std::uint32_t kChannelMasks[] = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};

std::uint32_t ChannelMask(std::uint16_t channels)
{
    return channels >= 1 && channels <= std::size(kChannelMasks) ? kChannelMasks[channels - 1] : 0;
}

// The zero level and range of an integer encoding, in the window's own type,
// so that 8 and 16 bits quantize by the very same function.
SampleFormat IntegerRange(PcmEncoding encoding, double g)
{
    SampleFormat range;
    range.g = g;
    switch (encoding) {
    case PcmEncoding::Unsigned8: range.zeroLevel = 128.0, range.lowest = 0.0, range.highest = 255.0; break;
    case PcmEncoding::Signed16: range.lowest = -32768.0, range.highest = 32767.0; break;
    case PcmEncoding::Signed24: range.lowest = -8388608.0, range.highest = 8388607.0; break;
    default: range.lowest = -2147483648.0, range.highest = 2147483647.0; break;
    }
    return range;
}

using split_mix::kGoldenGamma;
using split_mix::Mix;

// The header's bytes, appended little-endian into a buffer written at once.
class HeaderBytes {
public:
    void Id(const char (&id)[5])
    {
        for (int k = 0; k < 4; ++k) bytes_[size_++] = static_cast<unsigned char>(id[k]);
    }
    void U16(std::uint64_t value) { Put(value, 2); }
    void U32(std::uint64_t value) { Put(value, 4); }
    void U64(std::uint64_t value) { Put(value, 8); }
    void Raw(const unsigned char* data, std::size_t n)
    {
        for (std::size_t k = 0; k < n; ++k) bytes_[size_++] = data[k];
    }
    const unsigned char* Data() const { return bytes_.data(); }
    std::size_t Size() const { return size_; }

private:
    void Put(std::uint64_t value, unsigned n)
    {
        for (unsigned k = 0; k < n; ++k) bytes_[size_++] = static_cast<unsigned char>(value >> (8 * k));
    }
    std::array<unsigned char, kLargestHeader> bytes_{};
    std::size_t size_ = 0;
};

std::uint64_t FmtBytes(const PcmFormat& format)
{
    if (format.Extensible()) return kExtensibleFmtBytes;
    return format.IsFloat() ? kFloatFmtBytes : kPcmFmtBytes;
}

// The header's bytes without a ds64 chunk.
std::uint64_t RiffHeaderBytes(const PcmFormat& format)
{
    const std::uint64_t fact = format.IsFloat() ? kChunkHeadBytes + kFactBytes : 0;
    return kChunkHeadBytes + kWaveIdBytes + kChunkHeadBytes + FmtBytes(format) + fact + kChunkHeadBytes;
}

}  // namespace

std::uint16_t PcmFormat::BytesPerSample() const
{
    switch (encoding) {
    case PcmEncoding::Unsigned8: return 1;
    case PcmEncoding::Signed16: return 2;
    case PcmEncoding::Signed24: return 3;
    default: return 4;
    }
}

std::uint16_t PcmFormat::BitsPerSample() const { return static_cast<std::uint16_t>(8 * BytesPerSample()); }

std::uint32_t PcmFormat::BlockBytes() const { return std::uint32_t{channels} * BytesPerSample(); }

double PcmFormat::FullScale() const
{
    switch (encoding) {
    case PcmEncoding::Unsigned8: return 127.0;
    case PcmEncoding::Signed16: return 32767.0;
    case PcmEncoding::Signed24: return 8388607.0;
    case PcmEncoding::Signed32: return 2147483647.0;
    default: return 1.0;
    }
}

double PcmFormat::Gain(double peak) const { return peak > kSilencePeak ? FullScale() / peak : 0.0; }

bool PcmFormat::Extensible() const { return channels > 2 || (!IsFloat() && BitsPerSample() > 16); }

PcmEncoder::PcmEncoder(const PcmFormat& format, double g, double amp, bool dither)
    : format_(format), g_(g), amp_(amp), dither_(dither && !format.IsFloat())
{
}

std::size_t PcmEncoder::Encode(const double* s, std::size_t count, std::uint64_t first, unsigned char* out) const
{
    const std::size_t values = count * format_.channels;
    unsigned char* p = out;
    if (format_.IsFloat()) {
        for (std::size_t i = 0; i < values; ++i) {
            const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(amp_ * (s[i] * g_)));
            for (unsigned k = 0; k < 4; ++k) *p++ = static_cast<unsigned char>(bits >> (8 * k));
        }
        return values * 4;
    }
    const SampleFormat range = IntegerRange(format_.encoding, g_);
    const unsigned width = format_.BytesPerSample();
    if (!dither_ && width <= 2) {
        // The window's depths undithered: the renderer's own encoding, which
        // quantizes each value alone, whatever its channel.
        static const KernelFunctions kernel = *KernelFor(BestSineKernel());
        return kernel.encode(s, values, range, amp_, static_cast<std::uint16_t>(width), out);
    }
    for (std::size_t i = 0; i < values; ++i) {
        // Without dither, exactly the window's quantization.
        const double dither =
            dither_ ? TpdfDither(first + i / format_.channels, static_cast<std::uint16_t>(i % format_.channels)) : 0.0;
        const std::int32_t q = range.Quantize(amp_, s[i], dither);
        for (unsigned k = 0; k < width; ++k) *p++ = LittleEndianByte(q, k);
    }
    return values * width;
}

double TpdfDither(std::uint64_t frame, std::uint16_t channel)
{
    const std::uint64_t z = Mix(Mix((frame + 1) * kGoldenGamma) + (std::uint64_t{channel} + 1) * kGoldenGamma);
    // Two independent 32-bit halves, each exactly a uniform value in [0, 1).
    constexpr double kUnit = 1.0 / 4294967296.0;
    const double u1 = static_cast<double>(z >> 32) * kUnit;
    const double u2 = static_cast<double>(z & 0xFFFFFFFFu) * kUnit;
    return (u1 - 0.5) + (u2 - 0.5);
}

bool PcmFitsWave(const PcmFormat& format, std::uint64_t frames)
{
    const std::uint64_t block = format.BlockBytes();
    if (format.channels == 0 || block > kLargest16 || std::uint64_t{format.rate} * block > kLargest32) return false;
    // The RF64 RIFF size, ds64's first field: the header with its ds64 chunk
    // (head and body), less the RIFF chunk's own head, plus the data.
    constexpr std::uint64_t kLargest64 = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t headerAfterRiffHead = RiffHeaderBytes(format) + kChunkHeadBytes + kDs64Bytes - kChunkHeadBytes;
    return frames <= (kLargest64 - headerAfterRiffHead) / block;
}

PcmLayout PcmLayoutOf(const PcmFormat& format, std::uint64_t frames)
{
    PcmLayout layout;
    layout.headerBytes = RiffHeaderBytes(format);
    layout.dataBytes = frames * format.BlockBytes();
    // The RIFF size counts everything after its own chunk head; past 32 bits
    // only RF64 can state it.
    layout.rf64 = layout.headerBytes - kChunkHeadBytes + layout.dataBytes > kLargest32;
    if (layout.rf64) layout.headerBytes += kChunkHeadBytes + kDs64Bytes;
    return layout;
}

std::size_t PcmHeaderBytes(const PcmFormat& format, std::uint64_t frames)
{
    return static_cast<std::size_t>(PcmLayoutOf(format, frames).headerBytes);
}

static_assert(kLargestHeader == kLargestPcmHeaderBytes);

std::size_t PcmHeader(const PcmFormat& format, std::uint64_t frames, unsigned char* out)
{
    if (!PcmFitsWave(format, frames)) return 0;
    const PcmLayout layout = PcmLayoutOf(format, frames);
    const std::uint64_t riffSize = layout.headerBytes - kChunkHeadBytes + layout.dataBytes;
    // RF64 states its sizes in ds64; the 32-bit fields say "see ds64".
    const auto field32 = [&](std::uint64_t value) { return layout.rf64 ? kLargest32 : value; };
    const std::uint16_t tag = format.Extensible() ? kTagExtensible : format.IsFloat() ? kTagFloat : kTagPcm;

    HeaderBytes h;
    h.Id(layout.rf64 ? "RF64" : "RIFF");
    h.U32(field32(riffSize));
    h.Id("WAVE");
    if (layout.rf64) {
        h.Id("ds64");
        h.U32(kDs64Bytes);
        h.U64(riffSize);
        h.U64(layout.dataBytes);
        h.U64(frames);
        h.U32(0);  // no table of other chunks' sizes
    }
    h.Id("fmt ");
    h.U32(FmtBytes(format));
    h.U16(tag);
    h.U16(format.channels);
    h.U32(format.rate);
    h.U32(std::uint64_t{format.rate} * format.BlockBytes());
    h.U16(format.BlockBytes());
    h.U16(format.BitsPerSample());
    if (format.Extensible()) {
        h.U16(kExtensionBytes);
        h.U16(format.BitsPerSample());  // every bit of the container is valid
        h.U32(ChannelMask(format.channels));
        h.U32(format.IsFloat() ? kTagFloat : kTagPcm);
        h.Raw(kSubFormatGuidTail, sizeof kSubFormatGuidTail);
    } else if (format.IsFloat()) {
        h.U16(0);  // cbSize: no extension
    }
    if (format.IsFloat()) {
        h.Id("fact");
        h.U32(kFactBytes);
        h.U32(field32(frames));
    }
    h.Id("data");
    h.U32(field32(layout.dataBytes));

    if (h.Size() != layout.headerBytes) return 0;  // the layout and the bytes disagree: a bug, never a file
    std::copy(h.Data(), h.Data() + h.Size(), out);
    return h.Size();
}

std::size_t WritePcmHeader(const PcmFormat& format, std::uint64_t frames, std::FILE* stream)
{
    unsigned char bytes[kLargestPcmHeaderBytes];
    const std::size_t size = PcmHeader(format, frames, bytes);
    return size > 0 && WritePcmBytes(bytes, size, stream) ? size : 0;
}

bool WritePcmBytes(const unsigned char* bytes, std::size_t n, std::FILE* stream)
{
    // glibc's fwrite on an unbuffered stream whose very first write fails
    // reports every byte written; only the error flag tells.
    return std::fwrite(bytes, 1, n, stream) == n && !std::ferror(stream);
}
