#include "TapeTransport.h"
#include "Lanes.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace te1
{
namespace
{
const double kCos09 = std::cos(0.9);
const double kSin09 = std::sin(0.9);
} // namespace

void TapeTransport::prepare(double fs)
{
    samplePeriod = 1.0 / fs;
    capstanStep = kTwoPi * capstanHz / fs;
    wowDepthCoef = smoothingCoef(wowDepthTime, fs);
    for (int k = 0; k < 4; ++k)
        slewCoef[k] = smoothingCoef(slewTimes[k], fs);
    headGlideCoef = smoothingCoef(headGlideTime, fs);
    for (int k = 0; k < 6; ++k)
    {
        const double stepAngle = kTwoPi * wowHz[k] / fs;
        wowStepCos[k] = std::cos(stepAngle);
        wowStepSin[k] = std::sin(stepAngle);
    }

    speedNow = speedLaw[0];
    speedStepped = false;
    speedGlide.blendA = speedLaw[0];
    speedGlide.blendB = speedLaw[0];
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
    speedGlide.blendA = placement.speedFactor;
    speedGlide.blendB = placement.speedFactor;
    speedNow = placement.speedFactor;
    speedStepped = false;
}

double TapeTransport::wowAngle(int k) const
{
    return kTwoPi * wowHz[k] * clock + wowPhase[k];
}

void TapeTransport::beginBlock(bool resync)
{
    if (speedSnap)
    {
        speedGlide.stage1 = placement.speedFactor;
        speedGlide.stage2 = placement.speedFactor;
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
    }
    capstanOsc[0] = std::cos(capstanPhase);
    capstanOsc[1] = std::sin(capstanPhase);
}

void TapeTransport::run(Motion* out, int count)
{
    for (int at = 0; at < count; at += span)
        runSpan(out + at, std::min(span, count - at));
}

void TapeTransport::runSpan(Motion* out, int count)
{
    // A part of the speed's glide that a step leaves unchanged stays where it is until the target moves,
    // which it cannot do within a run, as long as what it follows stays too: the stages follow the
    // target, the followers the second stage. With none moving the speed holds, and so does the capstan's
    // drive; the speed is then the one the last step blended, not this check's own blend, whose rounding
    // may differ.
    SpeedGlide next = speedGlide;
    stepSpeed<Glide::stages>(next);
    const bool stagesMove = next.stage1 != speedGlide.stage1 || next.stage2 != speedGlide.stage2;
    const bool aMoves = stagesMove || next.blendA != speedGlide.blendA;
    const bool bMoves = stagesMove || next.blendB != speedGlide.blendB || !speedStepped;
    const Glide glide = stagesMove ? Glide::stages
                        : aMoves   ? Glide::followers
                        : bMoves   ? Glide::followerB
                                   : Glide::none;
    const bool speedMoves = glide != Glide::none;
    // So does a head whose glide has stopped changing it (at its distance or a unit of rounding short).
    bool headsMove = false;
    for (int k = 0; k < 3; ++k)
        headsMove = headsMove || glideHead(k, headPosNow[k]) != headPosNow[k];
    double speed[span];
    WowSines sines;
    switch (glide)
    {
    case Glide::stages:
        moveTape<Glide::stages>(headsMove, out, speed, sines, count);
        break;
    case Glide::followers:
        moveTape<Glide::followers>(headsMove, out, speed, sines, count);
        break;
    case Glide::followerB:
        moveTape<Glide::followerB>(headsMove, out, speed, sines, count);
        break;
    case Glide::none:
        moveTape<Glide::none>(headsMove, out, speed, sines, count);
        break;
    }
    double wow[span];
    sumWow(sines, wow, count);
    CapstanDrive drive;
    driveCapstan(speed, drive, speedMoves ? count : 1);
    const bool depthMoves = !wowDepthControl.settled();
    if (speedMoves)
        depthMoves ? advanceTape<true, true>(out, speed, drive, wow, count)
                   : advanceTape<true, false>(out, speed, drive, wow, count);
    else
        depthMoves ? advanceTape<false, true>(out, speed, drive, wow, count)
                   : advanceTape<false, false>(out, speed, drive, wow, count);
}

template <TapeTransport::Glide glide>
void TapeTransport::moveTape(bool headsMove, Motion* out, double* speed, WowSines& sines, int count)
{
    if (headsMove)
        moveTape<glide, true>(out, speed, sines, count);
    else
        moveTape<glide, false>(out, speed, sines, count);
}

template <TapeTransport::Glide glide, bool headsMove>
void TapeTransport::moveTape(Motion* out, double* speed, WowSines& sines, int count)
{
    // The wow's phasors wait on their own turn alone: beside the speed's and the clock's recursions they
    // cost little more than these.
    WowPhasors p;
    std::memcpy(&p.c4, wowCos, sizeof p.c4);
    std::memcpy(&p.s4, wowSin, sizeof p.s4);
    std::memcpy(&p.stepCos4, wowStepCos, sizeof p.stepCos4);
    std::memcpy(&p.stepSin4, wowStepSin, sizeof p.stepSin4);
    std::memcpy(&p.c2, wowCos + 4, sizeof p.c2);
    std::memcpy(&p.s2, wowSin + 4, sizeof p.s2);
    std::memcpy(&p.stepCos2, wowStepCos + 4, sizeof p.stepCos2);
    std::memcpy(&p.stepSin2, wowStepSin + 4, sizeof p.stepSin2);
    SpeedGlide g = speedGlide;
    double v = speedNow;
    double t = clock;
    double h[3] = {headPosNow[0], headPosNow[1], headPosNow[2]};
    for (int n = 0; n < count; ++n)
    {
        if (glide != Glide::none)
            v = stepSpeed<glide>(g);
        speed[n] = v;
        t += samplePeriod;
        out[n].clock = t;
        out[n].speed = v;
        for (int k = 0; k < 3; ++k)
        {
            if (headsMove)
                h[k] = glideHead(k, h[k]);
            out[n].headPos[k] = h[k];
        }
        turnWow(p, sines, n);
    }
    std::memcpy(wowCos, &p.c4, sizeof p.c4);
    std::memcpy(wowSin, &p.s4, sizeof p.s4);
    std::memcpy(wowCos + 4, &p.c2, sizeof p.c2);
    std::memcpy(wowSin + 4, &p.s2, sizeof p.s2);
    if (glide != Glide::none)
    {
        speedGlide = g;
        speedNow = v;
        speedStepped = true;
    }
    clock = t;
    for (int k = 0; k < 3; ++k)
        headPosNow[k] = h[k];
}

template <TapeTransport::Glide glide> double TapeTransport::stepSpeed(SpeedGlide& g) const
{
    // Two stages, each rising and falling at its own rate, then two followers blended.
    if (glide == Glide::stages)
    {
        const double rise = slewCoef[2];
        const double fall = slewCoef[3];
        double d = placement.speedFactor - g.stage1;
        g.stage1 += (d > 0.0 ? rise : fall) * d;
        d = g.stage1 - g.stage2;
        g.stage2 += (d > 0.0 ? rise : fall) * d;
    }
    if (glide != Glide::followerB)
        g.blendA += slewCoef[0] * (g.stage2 - g.blendA);
    g.blendB += slewCoef[1] * (g.stage2 - g.blendB);
    // Blended every sample as when both move: the held follower's share is not taken out of the loop.
    const double a = glide == Glide::followerB ? opaque(g.blendA) : g.blendA;
    return speedBlend * a + (1.0 - speedBlend) * g.blendB;
}

void TapeTransport::turnWow(WowPhasors& p, WowSines& sines, int n)
{
    for (int k = 0; k < 4; ++k)
        sines[k][n] = p.s4[k];
    for (int k = 0; k < 2; ++k)
        sines[4 + k][n] = p.s2[k];
    rotate(p.c4, p.s4, p.stepCos4, p.stepSin4);
    rotate(p.c2, p.s2, p.stepCos2, p.stepSin2);
}

void TapeTransport::sumWow(const WowSines& sines, double* wow, int count)
{
    // The wow follows running time: its partials are read at the clock before the sample's advance. No
    // sample's sum waits on another's: the compiler takes several at a time.
    for (int n = 0; n < count; ++n)
    {
        double w = 0.0;
        for (int k = 0; k < 6; ++k)
            w += wowDepth[k] * sines[k][n];
        wow[n] = w;
    }
}

namespace
{
// The capstan phasor's turn (cos, sin) for a step of a few thousandths of a radian: these series are exact
// to double precision. Their constants are reciprocals, so that no division waits on another.
inline void capstanTurn(double step, double& c, double& s)
{
    const double q = step * step;
    c = 1.0 - q * 0.5 * (1.0 - q * (1.0 / 12.0) * (1.0 - q * (1.0 / 30.0) * (1.0 - q * (1.0 / 56.0))));
    s = step * (1.0 - q * (1.0 / 6.0) * (1.0 - q * (1.0 / 20.0) * (1.0 - q * (1.0 / 42.0))));
}
} // namespace

void TapeTransport::driveCapstan(const double* speed, CapstanDrive& drive, int count) const
{
    // No sample depends on another: the compiler takes several at a time.
    for (int n = 0; n < count; ++n)
    {
        const double step = capstanStep * speed[n];
        drive.step[n] = step;
        capstanTurn(step, drive.turnCos[n], drive.turnSin[n]);
        drive.scale[n] = std::max(1.0 - (speed[n] - speedLaw[0]) * capstanSlope, 0.3);
    }
}

template <bool speedMoves, bool depthMoves>
void TapeTransport::advanceTape(Motion* out, const double* speed, const CapstanDrive& drive,
                                const double* wow, int count)
{
    const int a = std::clamp(age, 0, 2);
    const double ageScale = wowAgeScale[a];
    const double flutter2 = capstan2Depth[a];
    Smoothed depth = wowDepthControl;
    double scale = depth.current;
    double phase = capstanPhase;
    double osc[2] = {capstanOsc[0], capstanOsc[1]};
    double pos = tapePosition;
    for (int n = 0; n < count; ++n)
    {
        if (depthMoves)
        {
            depth.smoothAndSnap(wowDepthCoef, 1e-9);
            scale = depth.current;
        }
        const int at = speedMoves ? n : 0;
        phase += drive.step[at];
        if (phase > kTwoPi)
            phase -= kTwoPi;
        rotate(osc, drive.turnCos[at], drive.turnSin[at]);
        const double c = osc[0];
        const double sn = osc[1];
        // sin(2 phase + 0.9) from the phasor.
        const double second = 2.0 * sn * c * kCos09 + (c * c - sn * sn) * kSin09;
        const double flutter = capstanDepth * sn + flutter2 * second;
        double modulation = ageScale * wow[n] + drive.scale[at] * flutter;
        // A depth of 1 changes nothing; the product is rounded before the 1 is added, in either build.
        modulation = opaque(modulation * scale);
        pos += speed[at] * (1.0 + modulation) * samplePeriod;
        out[n].position = pos;
    }
    wowDepthControl = depth;
    capstanPhase = phase;
    capstanOsc[0] = osc[0];
    capstanOsc[1] = osc[1];
    tapePosition = pos;
}

} // namespace te1
