/*
 * Walks a WAVE file's chunks until the sample data is found, then hands out sample bytes by offset
 * straight from the file. Open leaves behind the descriptor, the format and the data's place and
 * length, which Read and the accessors rely on until Close resets them. Each refusal in Open goes
 * through Close, so a failed Open leaves the object as if nothing had been opened.
 */
#include "WaveSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
// "RIFF", its size and "WAVE"; then chunks, each an id and a size, padded to even lengths.
constexpr std::uint64_t kRiffPreamble = 12;
constexpr std::uint64_t kChunkHeader = 8;
// The part of a "fmt " chunk read here: tag, channels, rate, byte rate, block size, bits.
constexpr std::size_t kFormatFields = 16;

std::uint32_t Little(const std::uint8_t* bytes, int count)
{
    // Built from the last byte down, whatever the machine's own byte order: 44 AC 00 00 gives
    // 0xAC, then 0xAC44, which is 44100.
    std::uint32_t value = 0;
    for (int k = count - 1; k >= 0; --k) value = (value << 8) | bytes[k];
    return value;
}

// Bytes read from offset: count, or fewer when reading failed or the file ended.
std::size_t ReadAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        // A read interrupted by a signal is no failure; the same bytes are asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool ReadExactly(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t count)
{
    return ReadAt(fd, offset, out, count) == count;
}

}  // namespace

WaveSource::~WaveSource() { Close(); }

void WaveSource::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    format_ = {};
    dataStart_ = 0;
    dataBytes_ = 0;
}

bool WaveSource::Open(const std::string& path, std::string& failure)
{
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat file {};
    if (fd_ < 0 || ::fstat(fd_, &file) != 0) {
        // Worded before Close, whose own system call may change errno.
        failure = path + ": " + std::strerror(errno);
        Close();
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(file.st_size);
    const auto notPlayable = [&] {
        failure = path + ": 再生できる PCM WAVE ファイルではありません";
        Close();
        return false;
    };

    std::uint8_t preamble[kRiffPreamble];
    if (!ReadExactly(fd_, 0, preamble, sizeof preamble) || std::memcmp(preamble, "RIFF", 4) != 0 ||
        std::memcmp(preamble + 8, "WAVE", 4) != 0) {
        return notPlayable();
    }
    bool haveFormat = false;
    for (std::uint64_t at = kRiffPreamble; at + kChunkHeader <= fileSize;) {
        std::uint8_t header[kChunkHeader];
        if (!ReadExactly(fd_, at, header, sizeof header)) return notPlayable();
        const std::uint32_t size = Little(header + 4, 4);
        const std::uint64_t body = at + kChunkHeader;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            std::uint8_t fields[kFormatFields];
            if (size < kFormatFields || !ReadExactly(fd_, body, fields, sizeof fields)) return notPlayable();
            if (Little(fields, 2) != kFormatPcm) return notPlayable();
            format_.channels = static_cast<std::uint16_t>(Little(fields + 2, 2));
            format_.rate = Little(fields + 4, 4);
            format_.bits = static_cast<std::uint16_t>(Little(fields + 14, 2));
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            // The format must come first: a data chunk met before any "fmt " is refused, even if
            // one follows.
            if (!haveFormat || format_.rate == 0 || format_.channels == 0 || format_.channels > 2 ||
                (format_.bits != 8 && format_.bits != 16)) {
                return notPlayable();
            }
            // The loop's condition keeps body within fileSize, so the subtraction below cannot
            // wrap.
            dataStart_ = body;
            // A file cut short plays what it has.
            dataBytes_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, fileSize - body));
            return true;
        }
        // An odd size has a pad byte after it: size 5 moves at by 8 + 5 + 1 = 14.
        at = body + size + (size & 1u);
    }
    return notPlayable();
}

// The count is not held against dataBytes_: beyond it, bytes of a following chunk would come back,
// so the caller must stay within DataBytes().
std::size_t WaveSource::Read(std::uint32_t offset, std::uint8_t* out, std::size_t count) const
{
    return fd_ < 0 ? 0 : ReadAt(fd_, dataStart_ + offset, out, count);
}
