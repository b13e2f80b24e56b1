// What a failed render says, for each failure code of SynSine::WritetoWAVEFile,
// in the two languages it is shown in: the window's Japanese, and English for
// kalvo-render, whose catalogue (po/ja.po) translates it. One table, so that a
// new code is worded once for both programs. Plain C++.
#pragma once

/// A text marked for the message catalogue (xgettext -kN_), used as it is here.
#ifndef N_
#define N_(text) text
#endif

struct RenderFailureWording {
    const char* english;
    const char* japanese;  ///< the window's sentence
};

/// The wording of a negative code: -1 the settings, -2 memory, -3 the file's
/// opening, -4 the header, and every other the samples. (For -2 the
/// catalogue says "作業用のメモリ": the window's sentence names an internal
/// array that means nothing on the command line.)
RenderFailureWording RenderFailure(int code);

/// The system's reason for a failed write (an errno value) in the window's
/// Japanese; the system's own words follow it in parentheses where it is shown.
const char* SystemReasonInJapanese(int error);
