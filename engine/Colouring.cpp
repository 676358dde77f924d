#include "RidoZeze.h"

#include <algorithm>
#include <cmath>

namespace te1
{

double RidoZeze::saturate(double x) const
{
    // Compression up to the peak of its curve, then a soft limit.
    const double a = std::min(std::fabs(x), saturationLimit);
    const double xc = std::clamp(x, -saturationLimit, saturationLimit);
    const double v = xc * (1.0 - saturationA * a / (1.0 + saturationB * a));
    return v /
           std::pow(1.0 + std::pow(std::fabs(v) / saturationKnee, saturationPower), 1.0 / saturationPower);
}

double RidoZeze::colourPlayback(double headSum)
{
    double y = playbackHighpass.process(headSum);
    if (matchActive)
    {
        const double in = y;
        y = playbackPre[0] * y + playbackPre[1] * playbackPrev;
        playbackPrev = in;
    }
    playbackOnePoleState += playbackOnePoleCoef * (y - playbackOnePoleState);
    const double s = saturate(playbackTwoPole.process(playbackOnePoleState) * drive);

    // All three age chains run, so an age change crossfades between warmed-up filters.
    double out[3];
    for (int k = 0; k < 3; ++k)
    {
        AgeChain& c = ageChain[k];
        const double z = matchActive ? c.pre0 * s + c.pre1 * agePrev : s;
        c.onePoleState += c.onePoleCoef * (z - c.onePoleState);
        out[k] = c.twoPole.process(c.onePoleState);
    }
    agePrev = s;
    if (ageRampCount > 0)
        return ageWeight[0] * out[0] + ageWeight[1] * out[1] + ageWeight[2] * out[2];
    return out[std::clamp(age, 0, 2)];
}

} // namespace te1
