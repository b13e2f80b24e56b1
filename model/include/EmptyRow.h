// What the window stores for a row's empty frequency or amplitude, with the
// row muted; kalvo-render makes the same signals of a settings file's rows.
// Plain C++.
#pragma once

/// A positive value far below any Nyquist limit: it keeps the set valid and
/// adds no sound (below the silence threshold, it is never scaled up).
inline constexpr double kEmptyRowValue = 1e-301;
