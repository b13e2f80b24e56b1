#include "ProcessEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> requested{false};
std::atomic<int> signalNumber{0};

// Lock-free atomics are all a handler may touch.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void NoteEndingSignal(int sig)
{
    signalNumber = sig;
    requested = true;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void GuardStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself, the ones below being open by now.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void CatchEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteEndingSignal;
    ::sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write into a full pipe or an open of a FIFO without a
    // reader returns, so that the program can end.
    for (int sig : kEndingSignals) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
}

std::atomic<bool>& EndingRequested() { return requested; }

int EndingSignal() { return signalNumber; }

void EndBySignal(int sig)
{
    std::fflush(nullptr);
    ::signal(sig, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    // Not reached for these signals; the number the shell would show otherwise.
    std::_Exit(128 + sig);
}

int CloseStandardOutput()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int error = flushed ? 0 : (errno != 0 ? errno : EIO);
    // Bytes lost earlier without a failed flush to show it (ferror remembers).
    if (error == 0 && std::ferror(stdout) != 0) error = EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}
