/*
 * Turns an exception that escapes the wrapped body into one line on standard error and a failure
 * status, with the wording chosen by the exception's type.
 */
#include "LastResort.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "Messages.h"

namespace {

void SayLine(const std::string& line)
{
    // One line whatever the exception's text holds.
    std::string shown;
    for (const char c : line) shown += (c == '\n' || c == '\r') ? ' ' : c;
    std::fprintf(stderr, "kalvo-render: %s\n", shown.c_str());
}

}  // namespace

int WithLastResort(const std::function<int()>& body)
{
    constexpr int kFailure = 1;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SayLine(_("out of memory"));
    } catch (const std::exception& failure) {
        SayLine(Format(_("cannot go on: %s"), failure.what()));
    } catch (...) {
        SayLine(_("cannot go on: an unexpected failure"));
    }
    return kFailure;
}
