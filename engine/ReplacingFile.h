// A byte stream whose contents replace a file only once all of them are safely
// written. The bytes go into a fresh file beside the target, which is renamed
// over it after the flush, the close and (when an existing file is replaced)
// the sync to disk succeeded; on any failure it is removed, so the target
// keeps its old bytes and no partial file is left.
//
// A target that exists but is no regular file (a device, a pipe) is written in
// place and never replaced; so is an existing file whose directory takes no new
// file. POSIX only; no toolkit.
#pragma once

#include <cstdio>
#include <string>

class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    /// Abandons whatever was not committed.
    ~ReplacingFile();

    /// Opens the stream for target; false when no file can be created there.
    bool Open(const char* target);
    /// The stream to write into; valid between Open and Commit or Abandon.
    std::FILE* Stream() const { return stream_; }
    /// Flushes, syncs and closes, then puts the bytes in place. False when any
    /// of it failed; the new bytes are then gone and the target is untouched
    /// (except when written in place).
    bool Commit();
    /// Closes and removes the unfinished file.
    void Abandon();

private:
    std::FILE* stream_ = nullptr;
    std::string target_;
    std::string temporary_;  // empty when writing in place
    bool replacing_ = false;  // the temporary file will take an existing file's place
};
