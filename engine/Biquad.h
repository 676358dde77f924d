#pragma once

#include "Lanes.h"
#include "Maths.h"

namespace te1
{

// The transposed direct form II recursion, for one section or for several side by side as vector lanes
// (which go by reference: passing them by value would depend on the target's ABI), with coefficients per
// lane or one set for all. The output's feedback comes last in s1 and is the product s2 fuses, so that the
// recursion from y to the next y is two steps.
template <typename T, typename C>
inline void runSection(const T& x, T& y, const C& b0, const C& b1, const C& b2, const C& a1, const C& a2,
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

// Four sections side by side as the lanes of one vector, each rounding as it would alone: sections that
// stand at the same place in different stages' loops cost one section together.
struct SectionLanes
{
    Doubles4 b0;
    Doubles4 b1;
    Doubles4 b2;
    Doubles4 a1;
    Doubles4 a2;
    Doubles4 s1;
    Doubles4 s2;

    // Lane k runs the section of coefficients c from the states z1 and z2.
    template <typename C> void load(int k, const C& c, double z1, double z2)
    {
        b0[k] = c.b0;
        b1[k] = c.b1;
        b2[k] = c.b2;
        a1[k] = c.a1;
        a2[k] = c.a2;
        s1[k] = z1;
        s2[k] = z2;
    }
    void load(int k, const Biquad& q) { load(k, q, q.s1, q.s2); }
    void keep(int k, Biquad& q) const
    {
        q.s1 = s1[k];
        q.s2 = s2[k];
    }

    void process(const Doubles4& x, Doubles4& y) { runSection(x, y, b0, b1, b2, a1, a2, s1, s2); }
};

} // namespace te1
