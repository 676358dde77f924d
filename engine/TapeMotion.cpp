#include "RidoZeze.h"

#include <algorithm>
#include <cmath>

namespace te1
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
} // namespace

void RidoZeze::moveSpeed()
{
    const double rise = slewCoef[speedRiseCoef];
    const double fall = slewCoef[speedFallCoef];
    double d = speedFactor - speedStage1;
    speedStage1 += (d > 0.0 ? rise : fall) * d;
    if (speedStages >= 2)
    {
        d = speedStage1 - speedStage2;
        speedStage2 += (d > 0.0 ? rise : fall) * d;
    }
    else
        speedStage2 = speedStage1;
    speedBlendA += slewCoef[0] * (speedStage2 - speedBlendA);
    speedBlendB += slewCoef[1] * (speedStage2 - speedBlendB);
    speedNow = speedBlend * speedBlendA + (1.0 - speedBlend) * speedBlendB;
}

void RidoZeze::advanceTape()
{
    const int a = std::clamp(age, 0, 2);
    capstanPhase += kTwoPi * capstanHz * speedNow / sampleRate;
    if (capstanPhase > kTwoPi)
        capstanPhase -= kTwoPi;
    const double capstanScale = std::max(1.0 - (speedNow - speedLaw[0]) * capstanSlope, 0.3);
    const double flutter =
        capstanDepth * std::sin(capstanPhase) + capstan2Depth[a] * std::sin(2.0 * capstanPhase + 0.9);
    double wow = 0.0;
    for (int k = 0; k < 6; ++k)
        wow += wowDepth[k] * std::sin(kTwoPi * wowHz[k] * clock + wowPhase[k]);
    double modulation = wowAgeScale[a] * wow + capstanScale * flutter;
    if (wowDepthControl.current != 1.0)
        modulation *= wowDepthControl.current;
    tapePosition += speedNow * (1.0 + modulation) / sampleRate;
    clock += 1.0 / sampleRate;
}

double RidoZeze::spliceRead(int k, double q, bool playing, double& gain)
{
    double u = std::fmod(q - splicePosition, loopLength);
    if (u < 0.0)
        u += loopLength;

    // A forward step over the bump point starts the timing bump; a moved splice jumps and does not.
    if (splicePhasePrev[k] < spliceBumpAt && u >= spliceBumpAt && u - splicePhasePrev[k] < 0.01)
        spliceHitTime[k] = clock;
    splicePhasePrev[k] = u;

    double offset = 0.0;
    const double dt = clock - spliceHitTime[k];
    if (dt >= 0.0 && dt < 8.0 * spliceBumpTau)
    {
        const double d = headPosNow[k] / speedNow;
        const double e1 = dt > d ? std::exp(-(dt - d) / spliceBumpTau) : 1.0;
        const double e2 = std::exp(-dt / spliceBumpTau);
        offset = spliceBumpMs / 1000.0 * (e1 - e2);
    }

    gain = 1.0;
    if (playing && u <= 1.4)
    {
        double db = 0.0;
        const double z = (u - spliceDipCentre) / spliceDipWidth;
        if (std::fabs(z) < 1.0)
        {
            const double c = std::cos(z * kPi / 2.0);
            db = -spliceDipDb * c * c;
        }
        for (int n = 0; n < 2; ++n)
        {
            const double zn = (u - spliceNotchCentre[n]) / spliceNotchWidth[n];
            if (std::fabs(zn) < 5.0)
                db -= spliceNotchDb[n] * std::exp(-zn * zn / 2.0);
        }
        if (db != 0.0)
            gain = std::pow(10.0, db / 20.0);
    }
    return q - speedNow * offset;
}

} // namespace te1
