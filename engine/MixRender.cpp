#include "MixRender.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Fade.h"
#include "InRounds.h"
#include "ParallelRender.h"
#include "ReplacingFile.h"

namespace {

std::uint64_t BlockCount(const ToneMix& mix)
{
    const std::uint64_t size = ToneMix::BlockSamples();
    return (mix.Samples() + size - 1) / size;
}

}  // namespace

int MixPeak(const ToneMix& mix, double& peak, const RenderProgress& progress)
{
    try {
        const unsigned threads = RenderThreads();
        const std::size_t values = ToneMix::BlockSamples() * mix.Channels();
        std::vector<std::unique_ptr<double[]>> buffers;
        for (unsigned t = 0; t < threads; ++t) buffers.push_back(std::make_unique<double[]>(values));
        std::vector<double> peaks(threads, 0.0);
        const std::uint64_t blocks = BlockCount(mix);
        bool canceled = false;
        InRounds(
            threads, blocks,
            [&](unsigned me, std::uint64_t block) {
                double* s = buffers[me].get();
                mix.Block(block * ToneMix::BlockSamples(), s);
                double largest = peaks[me];
                for (std::size_t i = 0; i < values; ++i) largest = std::max(largest, std::fabs(s[i]));
                peaks[me] = largest;
            },
            [&](std::uint64_t first, unsigned count) {
                const std::uint64_t done = first + count;
                if (progress && !progress(static_cast<double>(done) / static_cast<double>(blocks))) canceled = true;
                return !canceled;
            });
        if (canceled) return SynSine::kCanceled;
        peak = *std::max_element(peaks.begin(), peaks.end());
        return 0;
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
        const unsigned threads = RenderThreads();
        const std::size_t blockFrames = ToneMix::BlockSamples();
        const std::size_t values = blockFrames * mix.Channels();
        std::vector<std::unique_ptr<double[]>> buffers;
        std::vector<std::unique_ptr<unsigned char[]>> slots;
        std::vector<std::size_t> filled(threads, 0);
        for (unsigned t = 0; t < threads; ++t) {
            buffers.push_back(std::make_unique<double[]>(values));
            slots.push_back(std::make_unique<unsigned char[]>(blockFrames * format.BlockBytes()));
        }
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
            const int found = MixPeak(mix, peak, half);
            if (found != 0) {
                file.Abandon();
                return found == -2 ? failed(-2, ENOMEM) : found;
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
        const std::uint64_t blocks = BlockCount(mix);
        const double start = style.normalize ? 0.5 : 0.0;
        bool written = true, canceled = false;
        int writeError = 0;
        InRounds(
            threads, blocks,
            [&](unsigned me, std::uint64_t block) {
                double* s = buffers[me].get();
                const std::uint64_t first = block * blockFrames;
                mix.Block(first, s);
                const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(blockFrames, frames - first));
                if (fadeFrames > 0) {
                    for (std::size_t i = 0; i < count; ++i) {
                        const double gain = FadeGain(first + i, frames, fadeFrames);
                        for (std::uint16_t c = 0; c < mix.Channels(); ++c) s[i * mix.Channels() + c] *= gain;
                    }
                }
                filled[me] = encoder.Encode(s, count, first, slots[me].get());
            },
            [&](std::uint64_t first, unsigned count) {
                const std::uint64_t done = first + count;
                for (unsigned t = 0; t < count && written; ++t) {
                    errno = 0;
                    if (!WritePcmBytes(slots[t].get(), filled[t], file.Stream())) {
                        written = false;
                        writeError = errno != 0 ? errno : EIO;
                    }
                }
                // A file rewritten in place is finished rather than left half old, half new.
                if (written && reports && !style.progress(start + (1.0 - start) * static_cast<double>(done) / blocks) &&
                    !file.WritesInPlace()) {
                    canceled = true;
                }
                return written && !canceled;
            });
        if (canceled) {
            file.Abandon();
            return SynSine::kCanceled;
        }
        if (!written) {
            file.Abandon();
            return failed(-5, writeError);
        }
        if (!file.Commit()) return failed(-5, file.Error());
        return 0;
    } catch (const std::bad_alloc&) {
        return failed(-2, ENOMEM);
    }
}
