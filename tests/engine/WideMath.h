// Arithmetic of 113 bits for the exact values the kernel tests hold the engine
// against: GCC's quadmath on x86, long double where that is already this wide
// (arm64). kHaveWide is false where neither is, and the tests that need it skip.
#pragma once

#include <cfloat>
#include <cmath>

#if defined(KALVO_TEST_QUADMATH)
#include <quadmath.h>

using Wide = __float128;
inline Wide WideSin(Wide x) { return sinq(x); }
inline Wide WideCos(Wide x) { return cosq(x); }
inline Wide WideExp(Wide x) { return expq(x); }
inline Wide WideLog(Wide x) { return logq(x); }
inline Wide WideFloor(Wide x) { return floorq(x); }
inline Wide WideFmod(Wide x, Wide y) { return fmodq(x, y); }
inline const Wide kWidePi = 4 * atanq(1);
inline constexpr bool kHaveWide = true;
#else
using Wide = long double;
inline Wide WideSin(Wide x) { return sinl(x); }
inline Wide WideCos(Wide x) { return cosl(x); }
inline Wide WideExp(Wide x) { return expl(x); }
inline Wide WideLog(Wide x) { return logl(x); }
inline Wide WideFloor(Wide x) { return floorl(x); }
inline Wide WideFmod(Wide x, Wide y) { return fmodl(x, y); }
inline const Wide kWidePi = 3.141592653589793238462643383279502884L;
inline constexpr bool kHaveWide = LDBL_MANT_DIG >= 113;
#endif
