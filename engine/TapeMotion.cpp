/*
 * Moves the tape on one sample at a time, at a smoothed speed disturbed by wow and flutter, and
 * bends a head's read position and level as a splice passes. moveSpeed() yields speedNow, which
 * advanceTape() integrates into tapePosition and spliceRead() uses to turn a time offset into tape
 * distance. The sines are phasors turned by small rotations, and syncOscillators() sets them from
 * the stored phases and clock, so it must run again when the sample rate or a wow frequency
 * changes.
 */
#include "Maths.h"
#include "RidoZeze.h"

#include <algorithm>
#include <cmath>

namespace te1
{
namespace
{
const double kCos09 = std::cos(0.9);
const double kSin09 = std::sin(0.9);
} // namespace

void RidoZeze::rotate(double (&phasor)[2], double c, double s)
{
    // Held back because the next line still needs the old phasor[0].
    const double re = phasor[0] * c - phasor[1] * s;
    phasor[1] = phasor[1] * c + phasor[0] * s;
    phasor[0] = re;
}

void RidoZeze::moveSpeed()
{
    const double rise = slewCoef[speedRiseCoef];
    const double fall = slewCoef[speedFallCoef];
    double d = speedFactor - speedStage1;
    speedStage1 += (d > 0.0 ? rise : fall) * d;
    // With fewer than two stages the second copies the first, so it holds no stale value if the
    // count is raised later.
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

void RidoZeze::syncOscillators()
{
    for (int k = 0; k < 6; ++k)
    {
        const double phase = kTwoPi * wowHz[k] * clock + wowPhase[k];
        wowOsc[k][0] = std::cos(phase);
        wowOsc[k][1] = std::sin(phase);
        const double step = kTwoPi * wowHz[k] / sampleRate;
        wowStep[k][0] = std::cos(step);
        wowStep[k][1] = std::sin(step);
    }
    capstanOsc[0] = std::cos(capstanPhase);
    capstanOsc[1] = std::sin(capstanPhase);
    humOsc[0] = std::cos(humPhase);
    humOsc[1] = std::sin(humPhase);
    humStep[0] = std::cos(humIncrement);
    humStep[1] = std::sin(humIncrement);
}

void RidoZeze::advanceTape()
{
    const int a = std::clamp(age, 0, 2);
    const double step = kTwoPi * capstanHz * speedNow / sampleRate;
    // The phase is kept beside the phasor so that syncOscillators() can rebuild capstanOsc from
    // it; the step follows speedNow, hence no stored rotation as for the wow.
    capstanPhase += step;
    if (capstanPhase > kTwoPi)
        capstanPhase -= kTwoPi;
    // The step is a few thousandths of a radian: these series are exact to double precision. Their
    // constants are reciprocals, so that no division waits on another.
    const double q = step * step;
    rotate(capstanOsc,
           1.0 - q * 0.5 * (1.0 - q * (1.0 / 12.0) * (1.0 - q * (1.0 / 30.0) * (1.0 - q * (1.0 / 56.0)))),
           step * (1.0 - q * (1.0 / 6.0) * (1.0 - q * (1.0 / 20.0) * (1.0 - q * (1.0 / 42.0)))));
    const double c = capstanOsc[0];
    const double sn = capstanOsc[1];
    // sin(2 phase + 0.9) from the phasor.
    const double second = 2.0 * sn * c * kCos09 + (c * c - sn * sn) * kSin09;
    const double capstanScale = std::max(1.0 - (speedNow - speedLaw[0]) * capstanSlope, 0.3);
    const double flutter = capstanDepth * sn + capstan2Depth[a] * second;

    // The wow follows running time: its partials are read at the clock before this sample's advance.
    double wow = 0.0;
    for (int k = 0; k < 6; ++k)
    {
        wow += wowDepth[k] * wowOsc[k][1];
        rotate(wowOsc[k], wowStep[k][0], wowStep[k][1]);
    }
    double modulation = wowAgeScale[a] * wow + capstanScale * flutter;
    if (wowDepthControl.current != 1.0)
        modulation *= wowDepthControl.current;
    tapePosition += speedNow * (1.0 + modulation) / sampleRate;
    clock += 1.0 / sampleRate;
}

double RidoZeze::spliceRead(int k, double q, bool playing, double& gain)
{
    const double u = spliceWrap[k](q - splicePosition);

    // A forward step over the bump point starts the timing bump; a moved splice jumps and does not.
    if (splicePhasePrev[k] < spliceBumpAt && u >= spliceBumpAt && u - splicePhasePrev[k] < 0.01)
        spliceHitTime[k] = clock;
    splicePhasePrev[k] = u;

    double offset = 0.0;
    const double dt = clock - spliceHitTime[k];
    if (dt >= 0.0 && dt < 8.0 * spliceBumpTau)
    {
        const double d = headPosNow[k] / speedNow;
        // The offset grows from 0 until dt reaches d, the travel time over headPosNow[k] at the
        // present speed, then dies away. If d equals spliceBumpTau, it peaks at 1 - exp(-1), about
        // 0.63 of spliceBumpMs.
        const double e1 = dt > d ? std::exp(-(dt - d) / spliceBumpTau) : 1.0;
        const double e2 = std::exp(-dt / spliceBumpTau);
        offset = spliceBumpMs / 1000.0 * (e1 - e2);
    }

    gain = 1.0;
    // A head that isn't playing skips only the level work; its phase record and bump timing above
    // still move on.
    if (playing && u <= 1.4)
    {
        double db = 0.0;
        const double z = (u - spliceDipCentre) / spliceDipWidth;
        if (std::fabs(z) < 1.0)
        {
            // The squared cosine gives the full dip at z = 0, half its decibels at 0.5 and none at
            // 1, so the edges join without a step.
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
