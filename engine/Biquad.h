#pragma once

#include "Maths.h"

namespace te1
{

// The transposed direct form II recursion, for one section or for several side by side as vector lanes
// (which go by reference: passing them by value would depend on the target's ABI). The output's feedback
// comes last in s1 and is the product s2 fuses, so that the recursion from y to the next y is two steps.
template <typename T>
inline void runSection(const T& x, T& y, const T& b0, const T& b1, const T& b2, const T& a1, const T& a2,
                       T& s1, T& s2)
{
    y = b0 * x + s1;
    s1 = (b1 * x + s2) - a1 * y;
    s2 = unfused(b2 * x) - a2 * y;
}

// One step of the one-pole low-pass state += coef * (x - state), as (1 - coef) * state + coef * x so that
// the state's own recursion is one multiply-add (the input's product rounds alone, for every target to
// fuse the same one); doubles or lanes of them.
template <typename T, typename C> inline void onePoleStep(T& state, const C& coef, const T& x)
{
    state = (1.0 - coef) * state + unfused(coef * x);
}

// Second-order section in transposed direct form II, a0 normalised to 1. A redesign writes the five
// coefficients only, so a filter can be redesigned while it runs without a click.
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;

    double process(double x)
    {
        double y;
        runSection(x, y, b0, b1, b2, a1, a2, s1, s2);
        return y;
    }

    void clear()
    {
        s1 = 0.0;
        s2 = 0.0;
    }

    template <typename C> void setCoefficients(const C& c)
    {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }
};

} // namespace te1
