// Rendering in a child process under conditions a test cannot set for itself:
// a file-size limit (a full disk, as far as the process can tell) and an
// unprivileged user (the tests run as root, which bypasses permissions).
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

/// The user the unprivileged children run as.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

struct ChildConditions {
    bool unprivileged = false;          ///< run as kNobody (when started as root)
    rlim_t fileSizeLimit = RLIM_INFINITY;  ///< writes beyond this many bytes fail
};

/// Runs body in a child under the conditions and returns what it returned
/// (a result code from 0 down to -255), or 1000 when the child did not exit.
inline int RunInChild(const ChildConditions& conditions, const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (conditions.fileSizeLimit != RLIM_INFINITY) {
            // The write itself reports the failure instead of a signal ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{conditions.fileSizeLimit, conditions.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (conditions.unprivileged && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0) {
                ::_exit(200);
            }
        }
        const int code = body();
        std::fflush(nullptr);
        ::_exit(-code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? -WEXITSTATUS(status) : 1000;
}
