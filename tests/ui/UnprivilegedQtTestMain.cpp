// main() for widget tests that must meet file permissions as a user does. Run
// as root (as CI runs), it first becomes the unprivileged user nobody, for
// whom a directory's permissions hold; then it is QtTestMain.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Application.h"

int main(int argc, char** argv)
{
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0)) {
        std::perror("dropping to the user nobody");
        return 1;
    }
    // Root's home and runtime folders are not this user's.
    char runtime[] = "/tmp/kalvo-test-runtime-XXXXXX";
    if (::mkdtemp(runtime) == nullptr) return 1;
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    ::setenv("HOME", runtime, 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        Application app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return result;
}
