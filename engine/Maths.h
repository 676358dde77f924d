#pragma once

#include "Lanes.h"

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
#elif defined(__aarch64__)
    asm("" : "+w"(v));
#else
    asm("" : "+m"(v));
#endif
    return v;
}

// The same for lanes, in place (as vectors go) and half by half: no target holds four doubles in one
// register.
inline void opaque(Doubles4& v)
{
    Doubles2 low = __builtin_shufflevector(v, v, 0, 1);
    Doubles2 high = __builtin_shufflevector(v, v, 2, 3);
#if defined(__x86_64__)
    asm("" : "+x"(low), "+x"(high));
#elif defined(__aarch64__)
    asm("" : "+w"(low), "+w"(high));
#else
    asm("" : "+m"(low), "+m"(high));
#endif
    v = __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

// The product p, rounded on its own where the target always fuses (arm64): of a*b + c*d the compiler may
// fuse either product, and may choose differently for one sample and for lanes of several, so one
// recursion's two forms would round apart. x86-64 fuses only in the build made for FMA, whose sound
// stays as it is. p: a double, or a vector of two or four (by reference, as vectors go); the result lives
// as long as p, to the end of the expression where p is a product.
template <typename T> inline const T& unfused(T&& p)
{
#if defined(__aarch64__)
    if constexpr (sizeof(T) == 4 * sizeof(double))
    {
        typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
        Pair low = __builtin_shufflevector(p, p, 0, 1);
        Pair high = __builtin_shufflevector(p, p, 2, 3);
        asm("" : "+w"(low), "+w"(high));
        p = __builtin_shufflevector(low, high, 0, 1, 2, 3);
    }
    else
        asm("" : "+w"(p));
#endif
    return p;
}
} // namespace te1
