// The primitive writers, and the window's 44-byte RIFF/WAVE header written a field at a time.
#include <limits>

#include "Diagnostics.h"
#include "LittleEndian.h"
#include "PcmFormat.h"
#include "SynSine.h"

namespace {
// Everything after the RIFF size field that is not sample data:
// 4 = "WAVE", 8 + 16 = the "fmt " chunk, 8 = the "data" chunk's id and size.
constexpr std::uint64_t kHeaderBytesCountedInRiffSize = 36;
constexpr std::uint16_t kMonoChannels = 1;
}  // namespace

int SynSine::WriteInt(std::int32_t value, std::uint16_t n, std::FILE* stream)
{
    // The low-order n bytes, least significant first. A value has four bytes:
    // asking for more would shift past its width.
    constexpr std::uint16_t kValueBytes = sizeof(std::int32_t);
    if (n > kValueBytes) return 0;
    int written = 0;
    for (std::uint16_t k = 0; k < n; ++k) {
        if (std::fputc(LittleEndianByte(value, k), stream) != EOF) ++written;
    }
    return written;
}

int SynSine::WriteChars(const char* text, std::FILE* stream)
{
    int written = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::fputc(static_cast<unsigned char>(*p), stream) != EOF) ++written;
    }
    return written;
}

bool SynSine::SizeFitsWave() const
{
    // Formed in double, as SampleCount does; compared before any conversion so
    // that a huge duration cannot overflow an integer.
    const double samples = Duration * static_cast<double>(fSamp);
    if (!(samples >= 0.0) || !(samples < 4294967296.0)) return false;
    const auto n = static_cast<std::uint64_t>(samples);
    constexpr std::uint64_t kLargestField = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t bytesPerSecond = static_cast<std::uint64_t>(fSamp) * BytesPerSample();
    return n * BytesPerSample() + kHeaderBytesCountedInRiffSize <= kLargestField && bytesPerSecond <= kLargestField;
}

std::uint32_t SynSine::SampleCount() const
{
    if (!SizeFitsWave()) return 0;
    return static_cast<std::uint32_t>(Duration * static_cast<double>(fSamp));
}

int SynSine::WriteWAVEHeader(std::FILE* stream) const
{
    // The bytes are the one header builder's: a window's file is 8 or 16-bit
    // mono PCM, whose header is the canonical 44 bytes. They go out a field at
    // a time, each byte one write, so that a failure names its field.
    const PcmFormat format{fSamp, kMonoChannels, nBit == 8 ? PcmEncoding::Unsigned8 : PcmEncoding::Signed16};
    unsigned char bytes[kLargestPcmHeaderBytes];
    const std::size_t size = PcmHeader(format, SampleCount(), bytes);

    struct Field {
        std::uint16_t size;
        const char* message;
    };
    const Field fields[] = {
        {4, "SynSine::WriteWAVEHeader:グループIDの出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:Formatチャンク以降のサイズの出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:riffタイプの出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:FormatチャンクIDの出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:Formatチャンクのサイズの出力に失敗しました"},
        {2, "SynSine::WriteWAVEHeader:フォーマットID:PCMの出力に失敗しました"},
        {2, "SynSine::WriteWAVEHeader:チャネル数の出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:サンプリング周波数の出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:平均データ速度の出力に失敗しました"},
        {2, "SynSine::WriteWAVEHeader:ブロックサイズの出力に失敗しました"},
        {2, "SynSine::WriteWAVEHeader:量子化ビット数の出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:DataチャンクIDの出力に失敗しました"},
        {4, "SynSine::WriteWAVEHeader:Dataチャンクのサイズの出力に失敗しました"},
    };
    if (size != kWaveHeaderBytes) {  // never for a window's format: it fits by SampleCount
        DiagnoseWrite(fields[0].message);
        return -1;
    }
    std::size_t at = 0;
    int code = 0;
    for (const Field& field : fields) {
        --code;
        int written = 0;
        for (std::uint16_t k = 0; k < field.size; ++k) {
            if (std::fputc(bytes[at + k], stream) != EOF) ++written;
        }
        at += field.size;
        if (written != field.size) {
            DiagnoseWrite(field.message);
            return code;
        }
    }
    return 0;
}
