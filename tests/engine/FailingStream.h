// A FILE* that accepts a given number of bytes and refuses every write after
// that: the stand-in for a disk that fills up in the middle of a file.
#pragma once

#include <cstdio>
#include <string>

class FailingStream {
public:
    explicit FailingStream(long acceptBytes) : budget_(acceptBytes)
    {
        cookie_io_functions_t io{};
        io.write = &FailingStream::Write;
        stream_ = ::fopencookie(this, "wb", io);
        std::setvbuf(stream_, nullptr, _IONBF, 0);  // every byte reaches Write at once
    }
    ~FailingStream() { std::fclose(stream_); }
    FailingStream(const FailingStream&) = delete;
    FailingStream& operator=(const FailingStream&) = delete;

    std::FILE* Get() const { return stream_; }
    /// The bytes that were accepted.
    const std::string& Bytes() const { return bytes_; }

private:
    static ssize_t Write(void* cookie, const char* data, size_t size)
    {
        auto* self = static_cast<FailingStream*>(cookie);
        if (self->budget_ <= 0) return -1;
        const size_t taken = size < static_cast<size_t>(self->budget_) ? size : static_cast<size_t>(self->budget_);
        self->bytes_.append(data, taken);
        self->budget_ -= static_cast<long>(taken);
        return static_cast<ssize_t>(taken);
    }

    long budget_;
    std::string bytes_;
    std::FILE* stream_ = nullptr;
};
