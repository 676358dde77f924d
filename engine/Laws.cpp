/*
 * Converts decibels and dial positions to linear gains; both dial functions end in dbToGain, so
 * its cutoff to exact silence holds for them too.
 */
#include "Laws.h"

#include <algorithm>
#include <cmath>

namespace te1
{

double dbToGain(double db)
{
    return db <= -150.0 ? 0.0 : std::pow(10.0, db / 20.0);
}

double dialLaw(const double (&law)[11], double v)
{
    // v / 10 limited then times 10; a NaN also lands on 0.
    const double x = v > 0.0 ? std::min(v / 10.0, 1.0) * 10.0 : 0.0;
    const int i = std::min(static_cast<int>(x), 9);
    const double t = x - i;
    const double a = law[i];
    const double b = law[i + 1];
    // Between two audible levels the interpolation runs in dB.
    if (a > -150.0)
        return dbToGain(a + t * (b - a));
    if (b <= -150.0)
        return 0.0;
    // Rising from silence, the amplitude is linear: input dial 0.5 gives half of -16.9 dB, about
    // -22.9 dB. The 1e-10 floor is -200 dB, which dbToGain makes 0.
    return dbToGain(20.0 * std::log10(std::max(std::pow(10.0, b / 20.0) * t, 1e-10)));
}

double outputLaw(double v)
{
    const double x = v > 0.0 ? std::min(v / 10.0, 1.0) : 0.0;
    return dbToGain((x - 0.5) * 40.0);
}

} // namespace te1
