// Whatever escapes kalvo-render's own checks: one line and status 1, not an
// abort; a body that returns keeps its status and says nothing.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "LastResort.h"

namespace {

// One body and what must come of it: the status WithLastResort hands back and the whole of stderr,
// where an empty line means that nothing may be printed.
struct Case {
    const char* name;
    std::function<int()> body;
    int status;
    std::string line;
};

TEST(WithLastResort, EveryEscapeIsOneLineAndStatusOne)
{
    // The throwing lambdas spell out int because a body without a return would deduce void, which
    // std::function<int()> does not accept. bad_alloc is itself a std::exception, so its own
    // wording holds only if it is told apart before the general case.
    const Case cases[] = {
        {"a status", [] { return 2; }, 2, ""},
        {"a standard exception", []() -> int { throw std::invalid_argument("a mix holds at most 2^32 samples"); },
         1, "kalvo-render: cannot go on: a mix holds at most 2^32 samples\n"},
        {"its text on one line", []() -> int { throw std::runtime_error("two\nlines"); }, 1,
         "kalvo-render: cannot go on: two lines\n"},
        {"memory", []() -> int { throw std::bad_alloc(); }, 1, "kalvo-render: out of memory\n"},
        {"anything else", []() -> int { throw 42; }, 1, "kalvo-render: cannot go on: an unexpected failure\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const int status = WithLastResort(c.body);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
