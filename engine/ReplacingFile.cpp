#include "ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {
// The permissions fopen would give a new file: 0666 less the process's umask.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A symbolic link is followed, so that the file it names is replaced and the
// link itself stays a link.
std::string ResolveLink(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;  // dangling: written through the link
    return resolved;
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Open(const char* target)
{
    Abandon();
    target_ = ResolveLink(target);
    temporary_.clear();
    replacing_ = false;

    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        stream_ = std::fopen(target_.c_str(), "wb");
        return stream_ != nullptr;
    }

    // A dot name with a random suffix: invisible in listings and unable to collide.
    std::string pattern = DirectoryOf(target_) + "/." + BaseNameOf(target_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        // The directory takes no new file; an existing file can still be rewritten.
        if (!exists) return false;
        stream_ = std::fopen(target_.c_str(), "wb");
        return stream_ != nullptr;
    }
    temporary_ = name.data();
    replacing_ = exists;
    if (exists) {
        ::fchmod(fd, existing.st_mode & 07777);
        // Best effort: only a privileged user can hand the file back to its owner.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
    } else {
        ::fchmod(fd, NewFileMode());
    }
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        ::close(fd);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    return true;
}

bool ReplacingFile::Commit()
{
    if (stream_ == nullptr) return false;
    // A stream may have accepted bytes after an earlier failure; its error flag remembers.
    bool ok = std::ferror(stream_) == 0;
    ok = std::fflush(stream_) == 0 && ok;
    // Before the new bytes take an existing file's place they must be on the
    // disk, or a crash could leave neither the old file nor the new one. A
    // brand-new file protects nothing that existed and is not synced.
    if (replacing_) ok = ::fdatasync(::fileno(stream_)) == 0 && ok;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (temporary_.empty()) return ok;
    if (ok) ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temporary_.c_str());
    temporary_.clear();
    return ok;
}

void ReplacingFile::Abandon()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
