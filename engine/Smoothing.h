#pragma once

#include <algorithm>
#include <cmath>

namespace te1
{

// A value moving towards its target: one-pole or linear, as the caller steps it.
struct Smoothed
{
    double current = 0.0;
    double target = 0.0;

    void snap() { current = target; }
    bool settled() const { return current == target; }

    void smooth(double coef) { current += coef * (target - current); }

    // A one-pole that lands on its target once within a part in 1e15, where the plain one stops a unit of
    // rounding short; settled, it costs a comparison.
    void follow(double coef)
    {
        if (current == target)
            return;
        smooth(coef);
        if (std::fabs(target - current) <= 1e-15 * (1.0 + std::fabs(target)))
            current = target;
    }

    // A one-pole that lands on its target once it is within eps.
    void smoothAndSnap(double coef, double eps)
    {
        if (current == target)
            return;
        smooth(coef);
        if (std::fabs(target - current) < eps)
            current = target;
    }

    // A linear glide towards the target, clamped at it.
    void glide(double step)
    {
        if (current < target)
            current = std::min(current + step, target);
        else if (current > target)
            current = std::max(current - step, target);
    }
};

// A linear ramp over a given number of samples.
struct Ramp
{
    double current = 0.0;
    double target = 0.0;
    double increment = 0.0;
    int count = 0;

    void jump(double value) { *this = Ramp{value, value, 0.0, 0}; }
    bool running() const { return count > 0; }

    void start(double to, int length)
    {
        target = to;
        increment = (to - current) / length;
        count = length;
    }

    // Returns true on the sample at which the ramp arrives.
    bool step()
    {
        if (count <= 0)
            return false;
        if (--count > 0)
        {
            current += increment;
            return false;
        }
        current = target;
        return true;
    }
};

// The coefficient of a one-pole smoother with the given time constant.
inline double smoothingCoef(double time, double fs)
{
    return 1.0 - std::exp(-1.0 / (fs * time));
}

// The controls' values glide with this time constant.
constexpr double kParamSmoothTime = 0.02;

// Mode and tape-age changes ramp their gains over this time; the ramp's length in samples at fs.
constexpr double kGainRampTime = 0.3;
inline int gainRampLength(double fs)
{
    return std::max(static_cast<int>(std::round(kGainRampTime * fs)), 1);
}

} // namespace te1
