// PCM sample formats beyond the window's 8 and 16 bits, and the WAVE headers
// they need, for kalvo-render: 8, 16, 24 and 32-bit integers and 32-bit
// floats, any number of channels, WAVE_FORMAT_EXTENSIBLE where the format
// requires it (more than two channels, or integers of more than 16 bits),
// RF64 for data over 4 GiB. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class PcmEncoding { Unsigned8, Signed16, Signed24, Signed32, Float32 };

struct PcmFormat {
    std::uint32_t rate = 48000;
    std::uint16_t channels = 1;
    PcmEncoding encoding = PcmEncoding::Signed16;

    std::uint16_t BytesPerSample() const;
    std::uint16_t BitsPerSample() const;
    /// Bytes of one frame (one sample of every channel): the header's block align.
    std::uint32_t BlockBytes() const;
    /// The largest integer value (127, 32767, 8388607, 2147483647); 1 for floats.
    double FullScale() const;
    /// The factor g that brings a sound whose largest |s| is peak to full
    /// scale: FullScale() / peak (1 / peak for floats), 0 for silence.
    double Gain(double peak) const;
    bool IsFloat() const { return encoding == PcmEncoding::Float32; }
    /// Whether the header must be WAVE_FORMAT_EXTENSIBLE: more than two
    /// channels, or integers of more than 16 bits. Mono and stereo floats keep
    /// the plain IEEE float tag (3), which every float-reading program takes,
    /// while older ones refuse an extensible header.
    bool Extensible() const;
};

/// Quantizes values v = amp x (s x g) (g = Gain(peak), so that |s| = peak
/// gives full scale) as the window does for 8 and 16 bits: the zero level
/// added (128 for 8 bits), clipped to the range, truncated toward zero. Floats
/// are amp x (s x g) as float (full scale 1), unclipped. With dither,
/// TpdfDither(frame, channel) is added before the truncation, so any chunking
/// and thread count give the same bytes; floats are never dithered.
class PcmEncoder {
public:
    PcmEncoder(const PcmFormat& format, double g, double amp, bool dither);
    /// Encodes count frames of interleaved values s (channels per frame),
    /// frame index first ... first + count - 1, little-endian into out;
    /// returns the bytes written (count x BlockBytes()).
    std::size_t Encode(const double* s, std::size_t count, std::uint64_t first, unsigned char* out) const;

private:
    PcmFormat format_;
    double g_, amp_;
    bool dither_;
};

/// Triangular dither of one step for the sample of channel channel in frame
/// frame: the sum of two independent uniform values in [-0.5, 0.5), so in
/// [-1, 1). A counter-based generator (splitmix64 of frame, then of channel):
/// the value depends on these two numbers only.
double TpdfDither(std::uint64_t frame, std::uint16_t channel);

/// Where the samples of frames frames of format start in the file (the
/// header's bytes) and how many bytes they take: the one place these sizes
/// are computed. Data that would make the RIFF size pass 32 bits makes the
/// file RF64 (its ds64 chunk adds 36 bytes).
struct PcmLayout {
    std::uint64_t headerBytes = 0;  ///< the data offset
    std::uint64_t dataBytes = 0;    ///< frames x BlockBytes(); no pad byte follows an odd count
    bool rf64 = false;
};
PcmLayout PcmLayoutOf(const PcmFormat& format, std::uint64_t frames);

/// The most bytes a header takes: RF64, extensible, floats.
inline constexpr std::size_t kLargestPcmHeaderBytes = 116;

/// The header for frames frames of format, as WritePcmHeader writes it, into
/// out (room for kLargestPcmHeaderBytes); returns its length, 0 when the
/// frames do not fit (PcmFitsWave). The one place a WAVE header is made.
std::size_t PcmHeader(const PcmFormat& format, std::uint64_t frames, unsigned char* out);

/// Writes the header for frames frames of format: 44 bytes for 8 and 16-bit
/// mono and stereo ("fmt " of 16 bytes, as the window's files), 58 for mono
/// and stereo floats ("fmt " of 18 bytes and a "fact" chunk with the frame
/// count), 68 extensible (80 for floats, with "fact"), 36 more as RF64.
/// Returns the bytes written (PcmLayoutOf(...).headerBytes), 0 when the
/// stream refused them or the frames do not fit (PcmFitsWave).
std::size_t WritePcmHeader(const PcmFormat& format, std::uint64_t frames, std::FILE* stream);

/// Writes n bytes (a header, encoded samples) to stream; false unless every
/// one was taken and the stream has no error (an earlier refused write
/// included), which an fwrite count alone does not always show.
bool WritePcmBytes(const unsigned char* bytes, std::size_t n, std::FILE* stream);

/// Bytes of the header WritePcmHeader writes for these frames.
std::size_t PcmHeaderBytes(const PcmFormat& format, std::uint64_t frames);

/// Whether frames of format fit a WAVE file at all: at least one channel, a
/// frame and a second of data the header's 16 and 32-bit fields can state,
/// and a file size of 64 bits (RF64 lifts the 4 GiB limit).
bool PcmFitsWave(const PcmFormat& format, std::uint64_t frames);
