#include "TapeTransport.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>

namespace te1
{
namespace
{
const double kCos09 = std::cos(0.9);
const double kSin09 = std::sin(0.9);
} // namespace

void TapeTransport::prepare(double fs)
{
    sampleRate = fs;
    samplePeriod = 1.0 / fs;
    capstanStep = kTwoPi * capstanHz / fs;
    wowDepthCoef = smoothingCoef(wowDepthTime, fs);
    for (int k = 0; k < 4; ++k)
        slewCoef[k] = smoothingCoef(slewTimes[k], fs);
    headGlideCoef = smoothingCoef(headGlideTime, fs);

    speedNow = speedLaw[0];
    speedBlendA = speedLaw[0];
    speedBlendB = speedLaw[0];
    speedSnap = true;
    wowSnap = true;
    tapePosition = 0.0;
    capstanPhase = 0.0;
    clock = 0.0;
    for (int k = 0; k < 3; ++k)
        headPosNow[k] = placement.headPos[static_cast<std::size_t>(k)];
    splice.setRate(fs);
    splice.reset();
}

void TapeTransport::reset()
{
    wowDepthControl.snap();
}

void TapeTransport::settle()
{
    speedBlendA = placement.speedFactor;
    speedBlendB = placement.speedFactor;
    speedNow = placement.speedFactor;
}

double TapeTransport::wowAngle(int k) const
{
    return kTwoPi * wowHz[k] * clock + wowPhase[k];
}

void TapeTransport::beginBlock(bool resync)
{
    if (speedSnap)
    {
        speedStage1 = placement.speedFactor;
        speedStage2 = placement.speedFactor;
        speedSnap = false;
    }
    if (wowSnap)
    {
        wowDepthControl.snap();
        wowSnap = false;
    }
    if (!resync)
        return;
    for (int k = 0; k < 6; ++k)
    {
        const double phase = wowAngle(k);
        wowCos[k] = std::cos(phase);
        wowSin[k] = std::sin(phase);
        const double stepAngle = kTwoPi * wowHz[k] / sampleRate;
        wowStepCos[k] = std::cos(stepAngle);
        wowStepSin[k] = std::sin(stepAngle);
    }
    capstanOsc[0] = std::cos(capstanPhase);
    capstanOsc[1] = std::sin(capstanPhase);
}

TapeTransport::Motion TapeTransport::step()
{
    wowDepthControl.smoothAndSnap(wowDepthCoef, 1e-9);
    for (int k = 0; k < 3; ++k)
        headPosNow[k] += headGlideCoef * (placement.headPos[static_cast<std::size_t>(k)] - headPosNow[k]);
    moveSpeed();
    advanceTape();
    return {tapePosition, clock, speedNow, {headPosNow[0], headPosNow[1], headPosNow[2]}};
}

void TapeTransport::moveSpeed()
{
    // Two stages, each rising and falling at its own rate, then two followers blended.
    const double rise = slewCoef[2];
    const double fall = slewCoef[3];
    double d = placement.speedFactor - speedStage1;
    speedStage1 += (d > 0.0 ? rise : fall) * d;
    d = speedStage1 - speedStage2;
    speedStage2 += (d > 0.0 ? rise : fall) * d;
    speedBlendA += slewCoef[0] * (speedStage2 - speedBlendA);
    speedBlendB += slewCoef[1] * (speedStage2 - speedBlendB);
    speedNow = speedBlend * speedBlendA + (1.0 - speedBlend) * speedBlendB;
}

void TapeTransport::advanceTape()
{
    const int a = std::clamp(age, 0, 2);
    const double step = capstanStep * speedNow;
    capstanPhase += step;
    if (capstanPhase > kTwoPi)
        capstanPhase -= kTwoPi;
    // The step is a few thousandths of a radian: these series are exact to double precision. Their
    // constants are reciprocals, so that no division waits on another. Once the speed has settled the
    // step stays the same, and so do they.
    if (step != capstanTurnStep)
    {
        const double q = step * step;
        capstanTurnStep = step;
        capstanTurn[0] =
            1.0 - q * 0.5 * (1.0 - q * (1.0 / 12.0) * (1.0 - q * (1.0 / 30.0) * (1.0 - q * (1.0 / 56.0))));
        capstanTurn[1] = step * (1.0 - q * (1.0 / 6.0) * (1.0 - q * (1.0 / 20.0) * (1.0 - q * (1.0 / 42.0))));
    }
    rotate(capstanOsc, capstanTurn[0], capstanTurn[1]);
    const double c = capstanOsc[0];
    const double sn = capstanOsc[1];
    // sin(2 phase + 0.9) from the phasor.
    const double second = 2.0 * sn * c * kCos09 + (c * c - sn * sn) * kSin09;
    const double capstanScale = std::max(1.0 - (speedNow - speedLaw[0]) * capstanSlope, 0.3);
    const double flutter = capstanDepth * sn + capstan2Depth[a] * second;

    // The wow follows running time: its partials are read at the clock before this sample's advance.
    double wow = 0.0;
    for (int k = 0; k < 6; ++k)
        wow += wowDepth[k] * wowSin[k];
    // The turn of each phasor as rotate() does it, in a loop the compiler can run two partials at a time.
    for (int k = 0; k < 6; ++k)
    {
        const double re = wowCos[k] * wowStepCos[k] - wowSin[k] * wowStepSin[k];
        wowSin[k] = wowSin[k] * wowStepCos[k] + wowCos[k] * wowStepSin[k];
        wowCos[k] = re;
    }
    double modulation = wowAgeScale[a] * wow + capstanScale * flutter;
    if (wowDepthControl.current != 1.0)
        modulation *= wowDepthControl.current;
    tapePosition += speedNow * (1.0 + modulation) * samplePeriod;
    clock += samplePeriod;
}

} // namespace te1
