// The file writers' diagnostic line: one line on standard error, flushed at
// once so that it is not lost if the program dies right after.
#pragma once

#include <cstdio>

inline void DiagnoseWrite(const char* line)
{
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
