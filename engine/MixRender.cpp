#include "MixRender.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "ChunkPasses.h"
#include "Fade.h"
#include "ParallelRender.h"
#include "ReplacingFile.h"

namespace {

// What one write hands to a file at least, where a block is smaller: a
// system call per block of a mono file (8 KB) costs more than its samples.
constexpr std::uint64_t kChunkBytes = 128 * 1024;
// The most a chunk of a mix with noise holds.
constexpr std::uint64_t kNoiseChunkBytes = 1024 * 1024;

std::uint64_t BlockCount(const ToneMix& mix)
{
    const std::uint64_t size = ToneMix::BlockSamples();
    // Rounded up, so that a partial last block counts: 9 samples in blocks of 4 give (9 + 3) / 4 =
    // 3.
    return (mix.Samples() + size - 1) / size;
}

// Everything the threads work in, taken before any starts: the mix's plans,
// and for each thread a block of the mix (the values of every channel)
// followed by the block's scratch.
std::vector<std::unique_ptr<double[]>> MixBuffers(const ToneMix& mix, unsigned threads)
{
    mix.Prepare();
    std::vector<std::unique_ptr<double[]>> buffers;
    buffers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        buffers.push_back(
            std::make_unique_for_overwrite<double[]>(ToneMix::BlockSamples() * mix.Channels() + mix.ScratchValues()));
        mix.PrepareScratch(buffers.back().get() + ToneMix::BlockSamples() * mix.Channels());
    }
    return buffers;
}

// The unscaled block at frame first into buffer.
double* BlockInto(const ToneMix& mix, std::uint64_t first, double* buffer)
{
    mix.Block(first, buffer, buffer + ToneMix::BlockSamples() * mix.Channels());
    return buffer;
}

// The larger of largest and every |s[i]|, i below count: four maxima at
// once, which do not wait on one another as a single one would wait on
// itself from sample to sample. The largest of finite values is the same
// in any order.
double LargestMagnitude(const double* s, std::size_t count, double largest)
{
    double m[4] = {largest, largest, largest, largest};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) m[k] = std::max(m[k], std::fabs(s[i + k]));
    }
    for (; i < count; ++i) m[0] = std::max(m[0], std::fabs(s[i]));
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// The peak pass, a block a chunk.
int PeakOf(const ToneMix& mix, ChunkMemory& memory, std::vector<std::unique_ptr<double[]>>& buffers, double& peak,
           const RenderProgress& progress)
{
    const std::size_t values = ToneMix::BlockSamples() * mix.Channels();
    // With noise, blocks in a row to a thread, so that the noises' filters go
    // on from one to the next; otherwise a block at a time, so that a cancel
    // (a signal) is heard after one block of a heavy mix.
    const std::uint64_t inARow = mix.HasNoise() ? ToneMix::BlocksInARow() : 1;
    const std::uint64_t blocks = BlockCount(mix);
    const std::optional<double> found = PeakOfChunks(
        (blocks + inARow - 1) / inARow, memory,
        [&](unsigned t, std::uint64_t chunk, double largest) {
            for (std::uint64_t block = chunk * inARow; block < std::min(blocks, (chunk + 1) * inARow); ++block) {
                const double* s = BlockInto(mix, block * ToneMix::BlockSamples(), buffers[t].get());
                largest = LargestMagnitude(s, values, largest);
            }
            return largest;
        },
        progress);
    if (!found) return SynSine::kCanceled;
    peak = *found;
    return 0;
}

}  // namespace

int MixPeak(const ToneMix& mix, double& peak, const RenderProgress& progress)
{
    try {
        // Chunks of 0 bytes, because the peak pass encodes nothing.
        ChunkMemory memory(RenderThreads(), 0);
        // Sized by memory.threads, as the passes index the buffers by thread number below it.
        auto buffers = MixBuffers(mix, memory.threads);
        return PeakOf(mix, memory, buffers, peak, progress);
    } catch (const std::bad_alloc&) {
        return -2;
    }
}

int WriteMixWave(const ToneMix& mix, PcmEncoding encoding, const MixStyle& style, const char* path)
{
    auto failed = [&](int code, int error) {
        if (style.systemError != nullptr) *style.systemError = error;
        return code;
    };
    const PcmFormat format{mix.Rate(), mix.Channels(), encoding};
    const std::uint64_t frames = mix.Samples();
    if (!PcmFitsWave(format, frames)) return failed(-1, 0);
    const PcmLayout layout = PcmLayoutOf(format, frames);
    try {
        const std::size_t blockFrames = ToneMix::BlockSamples();
        const std::uint64_t blockBytes = std::uint64_t{blockFrames} * format.BlockBytes();
        // A mix with noise takes its blocks in rows as long as the noises'
        // segments, so that their filters go on from block to block; a wide
        // format's rows are shorter, each taking up its segment's filtering
        // where it begins, rather than holding megabytes for every thread.
        const std::uint64_t chunkBlocks =
            mix.HasNoise()
                ? std::clamp<std::uint64_t>(kNoiseChunkBytes / blockBytes, 1, ToneMix::BlocksInARow())
                : std::max<std::uint64_t>(1, kChunkBytes / blockBytes);
        const std::uint64_t blocks = BlockCount(mix);
        ChunkMemory memory(RenderThreads(), static_cast<std::size_t>(chunkBlocks * blockBytes));
        auto buffers = MixBuffers(mix, memory.threads);
        ReplacingFile file;
        switch (file.Open(path, layout.headerBytes + layout.dataBytes)) {
        case ReplacingFile::OpenResult::Opened:
            break;
        case ReplacingFile::OpenResult::CannotOpen:
            return failed(-3, file.Error());
        case ReplacingFile::OpenResult::NoSpace:
            return failed(-5, file.Error());
        }
        // Pass 1, the first half of the work when normalizing; a sum of 1 is full scale otherwise.
        double peak = 1.0;
        const bool reports = static_cast<bool>(style.progress);
        if (style.normalize) {
            RenderProgress half;
            if (reports) half = [&](double done) { return style.progress(done / 2.0); };
            if (const int found = PeakOf(mix, memory, buffers, peak, half); found != 0) {
                file.Abandon();
                return found;
            }
        }
        errno = 0;
        if (WritePcmHeader(format, frames, file.Stream()) != layout.headerBytes) {
            const int error = errno != 0 ? errno : EIO;
            file.Abandon();
            return failed(-4, error);
        }
        const double g = style.normalize ? format.Gain(peak) : format.FullScale();
        const PcmEncoder encoder(format, g, style.amp, style.dither);
        const std::uint64_t fadeFrames = FadeFrames(style.fadeSeconds, mix.Rate(), frames);
        const double start = style.normalize ? 0.5 : 0.0;
        ChunkProgress progress;
        if (reports) {
            // A file rewritten in place is finished rather than left half old, half new.
            progress = [&](double done) {
                return style.progress(start + (1.0 - start) * done) || file.WritesInPlace();
            };
        }
        int writeError = 0;
        const WriteResult result = WriteChunks(
            (blocks + chunkBlocks - 1) / chunkBlocks, chunkBlocks * blockBytes, layout.dataBytes, memory,
            [&](unsigned t, std::uint64_t chunk, unsigned char* out) {
                std::size_t written = 0;
                const std::uint64_t end = std::min(blocks, (chunk + 1) * chunkBlocks);
                for (std::uint64_t block = chunk * chunkBlocks; block < end; ++block) {
                    const std::uint64_t first = block * blockFrames;
                    double* s = BlockInto(mix, first, buffers[t].get());
                    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(blockFrames, frames - first));
                    if (fadeFrames > 0) {
                        for (std::size_t i = 0; i < count; ++i) {
                            const double gain = FadeGain(first + i, frames, fadeFrames);
                            for (std::uint16_t c = 0; c < mix.Channels(); ++c) s[i * mix.Channels() + c] *= gain;
                        }
                    }
                    written += encoder.Encode(s, count, first, out + written);
                }
                return written;
            },
            progress, file.Stream(), writeError);
        switch (result) {
        case WriteResult::Written:
            break;
        case WriteResult::Canceled:
            file.Abandon();
            return SynSine::kCanceled;
        case WriteResult::Failed:
            file.Abandon();
            return failed(-5, writeError);
        }
        if (!file.Commit()) return failed(-5, file.Error());
        return 0;
    } catch (const std::bad_alloc&) {
        return failed(-2, ENOMEM);
    }
}
