#pragma once

namespace te1
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Turns unit phasors (re, im) by the angles whose cosines and sines are c and s: doubles, or lanes of them.
template <typename T> inline void rotate(T& re, T& im, const T& c, const T& s)
{
    const T turned = re * c - im * s;
    im = im * c + re * s;
    re = turned;
}

// Turns a unit phasor (cos, sin) by the angle whose cosine and sine are c and s.
inline void rotate(double (&phasor)[2], double c, double s)
{
    rotate(phasor[0], phasor[1], c, s);
}

// v, which the compiler must take as unknown: it can neither fuse the multiplication that gave it into the
// next addition (as the build with fused multiply-adds otherwise would) nor take work on it out of a loop,
// so both builds, and both forms of a loop, round alike.
inline double opaque(double v)
{
#if defined(__x86_64__)
    asm("" : "+x"(v));
#else
    asm("" : "+m"(v));
#endif
    return v;
}
} // namespace te1
