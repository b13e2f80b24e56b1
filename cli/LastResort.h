// The last line of kalvo-render's defence: whatever escapes its own checks
// (an exception nobody expected) ends it with one line of ours and status 1,
// after the stack has unwound and removed its temporary files, never with
// std::terminate's abort and core dump.
#pragma once

#include <functional>

/// Runs body and returns its status; an exception that leaves it is told on
/// standard error in one line ("kalvo-render: ...") and gives 1.
int WithLastResort(const std::function<int()>& body);
