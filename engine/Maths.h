#pragma once

namespace te1
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Turns a unit phasor (cos, sin) by the angle whose cosine and sine are c and s.
inline void rotate(double (&phasor)[2], double c, double s)
{
    const double re = phasor[0] * c - phasor[1] * s;
    phasor[1] = phasor[1] * c + phasor[0] * s;
    phasor[0] = re;
}
} // namespace te1
