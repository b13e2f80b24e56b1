// sin and cos of 2 pi x cycles for a fraction of a cycle in [0, 1]: the
// recurrence's seeds. The argument is reduced to an eighth of a cycle around
// a quarter exactly (cycles x 4 and the quarter are whole binary fractions),
// then two short polynomials in the remainder r, |r| <= 1/8, give sin and cos
// of 2 pi r within a couple of units in the last place; no 2 pi is ever
// rounded into the argument. Plain arithmetic, so the seeds need no library.
#pragma once

#include <cmath>

namespace cycle_sine {

// (2 pi)^k / k!, signed as in the Taylor series of sin and cos, worked out in
// long double at compile time. The series end where the next term, at
// r = 1/8, is below 10^-19.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

constexpr double Term(int k)
{
    long double term = 1.0L;
    for (int i = 1; i <= k; ++i) term *= 2.0L * kPi / i;
    return static_cast<double>((k / 2) % 2 == 0 ? term : -term);
}

inline constexpr double kSin[] = {Term(1), Term(3), Term(5), Term(7), Term(9), Term(11), Term(13), Term(15), Term(17)};
inline constexpr double kCos[] = {1.0,     Term(2),  Term(4),  Term(6),  Term(8),
                                  Term(10), Term(12), Term(14), Term(16), Term(18)};

/// The remainder r = cycles - quarter / 4 (exact) and the quarter (0 … 4).
inline double Reduce(double cycles, int& quarter) noexcept
{
    const double q = std::nearbyint(cycles * 4.0);
    quarter = static_cast<int>(q);
    return cycles - q * 0.25;
}

/// sin(2 pi r) and cos(2 pi r) for |r| <= 1/8, by Horner's rule in r^2.
inline void Polynomials(double r, double& sinPart, double& cosPart) noexcept
{
    const double r2 = r * r;
    double s = kSin[8];
    for (int i = 7; i >= 0; --i) s = s * r2 + kSin[i];
    double c = kCos[9];
    for (int i = 8; i >= 0; --i) c = c * r2 + kCos[i];
    sinPart = s * r;
    cosPart = c;
}

/// sin and cos of the whole angle from those of the remainder and its quarter.
inline void Rotate(int quarter, double sinPart, double cosPart, double& sine, double& cosine) noexcept
{
    switch (quarter & 3) {
    case 0:
        sine = sinPart;
        cosine = cosPart;
        break;
    case 1:
        sine = cosPart;
        cosine = -sinPart;
        break;
    case 2:
        sine = -sinPart;
        cosine = -cosPart;
        break;
    default:
        sine = -cosPart;
        cosine = sinPart;
        break;
    }
}

inline void SinCos(double cycles, double& sine, double& cosine) noexcept
{
    int quarter = 0;
    double s = 0.0, c = 0.0;
    Polynomials(Reduce(cycles, quarter), s, c);
    Rotate(quarter, s, c, sine, cosine);
}

}  // namespace cycle_sine
