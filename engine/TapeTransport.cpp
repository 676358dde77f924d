#include "TapeTransport.h"
#include "CpuFeatures.h"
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
    fused = runsFused();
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

inline __attribute__((always_inline)) void TapeTransport::runSpans(Motion* out, int count)
{
    for (int at = 0; at < count; at += span)
        runSpan(out + at, std::min(span, count - at));
}

void TapeTransport::run(Motion* out, int count)
{
    runOutOfLine(fused, [&] { runSpans(out, count); });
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
    Turns turns;
    switch (glide)
    {
    case Glide::stages:
        moveTape<Glide::stages>(headsMove, out, turns, count);
        break;
    case Glide::followers:
        moveTape<Glide::followers>(headsMove, out, turns, count);
        break;
    case Glide::followerB:
        moveTape<Glide::followerB>(headsMove, out, turns, count);
        break;
    case Glide::none:
        moveTape<Glide::none>(headsMove, out, turns, count);
        break;
    }
    const bool depthMoves = !wowDepthControl.settled();
    if (speedMoves)
        depthMoves ? advanceTape<true, true>(out, turns, count) : advanceTape<true, false>(out, turns, count);
    else
        depthMoves ? advanceTape<false, true>(out, turns, count)
                   : advanceTape<false, false>(out, turns, count);
}

template <TapeTransport::Glide glide>
void TapeTransport::moveTape(bool headsMove, Motion* out, Turns& turns, int count)
{
    if (headsMove)
        moveTape<glide, true>(out, turns, count);
    else
        moveTape<glide, false>(out, turns, count);
}

template <TapeTransport::Glide glide, bool headsMove>
void TapeTransport::moveTape(Motion* out, Turns& turns, int count)
{
    // The phasors' turns and the speed's and the clock's recursions each wait on their own alone: in one
    // loop they overlap.
    WowPhasors p;
    std::memcpy(&p.c4, wowCos, sizeof p.c4);
    std::memcpy(&p.s4, wowSin, sizeof p.s4);
    std::memcpy(&p.stepCos4, wowStepCos, sizeof p.stepCos4);
    std::memcpy(&p.stepSin4, wowStepSin, sizeof p.stepSin4);
    std::memcpy(&p.c2, wowCos + 4, sizeof p.c2);
    std::memcpy(&p.s2, wowSin + 4, sizeof p.s2);
    std::memcpy(&p.stepCos2, wowStepCos + 4, sizeof p.stepCos2);
    std::memcpy(&p.stepSin2, wowStepSin + 4, sizeof p.stepSin2);
    double v = speedNow;
    double t = clock;
    double h[3] = {headPosNow[0], headPosNow[1], headPosNow[2]};
    double phase = capstanPhase;
    double osc[2] = {capstanOsc[0], capstanOsc[1]};
    if (glide != Glide::none)
        glideSpeed<glide>(turns, count);
    else
    {
        std::fill_n(turns.speed, lanes, v);
        driveCapstan(turns, 0, 1);
    }
    // A held speed turns the capstan by the same step on every sample.
    double step = turns.step[0];
    double turnCos = turns.turnCos[0];
    double turnSin = turns.turnSin[0];
    for (int n = 0; n < count; ++n)
    {
        if (glide != Glide::none)
        {
            v = turns.speed[n];
            step = turns.step[n];
            turnCos = turns.turnCos[n];
            turnSin = turns.turnSin[n];
        }
        t += samplePeriod;
        out[n].clock = t;
        out[n].speed = v;
        for (int k = 0; k < 3; ++k)
        {
            if (headsMove)
                h[k] = glideHead(k, h[k]);
            out[n].headPos[k] = h[k];
        }
        turnWow(p, turns.wow, n);
        phase += step;
        if (phase > kTwoPi)
            phase -= kTwoPi;
        rotate(osc, turnCos, turnSin);
        turns.capstanCos[n] = osc[0];
        turns.capstanSin[n] = osc[1];
    }
    for (int n = count; n % lanes != 0; ++n)
    {
        turns.capstanCos[n] = 0.0;
        turns.capstanSin[n] = 0.0;
        for (int k = 0; k < 6; ++k)
            turns.wow[k][n] = 0.0;
    }
    std::memcpy(wowCos, &p.c4, sizeof p.c4);
    std::memcpy(wowSin, &p.s4, sizeof p.s4);
    std::memcpy(wowCos + 4, &p.c2, sizeof p.c2);
    std::memcpy(wowSin + 4, &p.s2, sizeof p.s2);
    clock = t;
    for (int k = 0; k < 3; ++k)
        headPosNow[k] = h[k];
    capstanPhase = phase;
    capstanOsc[0] = osc[0];
    capstanOsc[1] = osc[1];
}

template <TapeTransport::Glide glide> void TapeTransport::glideSpeed(Turns& turns, int count)
{
    // The speed's recursion waits on itself alone; the capstan's drive then takes four samples at a time.
    SpeedGlide g = speedGlide;
    double v = speedNow;
    for (int n = 0; n < count; ++n)
    {
        v = stepSpeed<glide>(g);
        turns.speed[n] = v;
    }
    speedGlide = g;
    speedNow = v;
    speedStepped = true;
    for (int n = count; n % lanes != 0; ++n)
        turns.speed[n] = v;
    for (int n = 0; n < count; n += lanes)
        driveCapstan(turns, n, lanes);
}

void TapeTransport::driveCapstan(Turns& turns, int n, int count) const
{
    Lanes speed;
    std::memcpy(&speed, turns.speed + n, sizeof speed);
    // The turn (cos, sin) for a step of a few thousandths of a radian: these series are exact to double
    // precision. Their constants are reciprocals, so that no division waits on another.
    const Lanes step = capstanStep * speed;
    const Lanes q = step * step;
    const Lanes c =
        1.0 - q * 0.5 * (1.0 - q * (1.0 / 12.0) * (1.0 - q * (1.0 / 30.0) * (1.0 - q * (1.0 / 56.0))));
    const Lanes s = step * (1.0 - q * (1.0 / 6.0) * (1.0 - q * (1.0 / 20.0) * (1.0 - q * (1.0 / 42.0))));
    // The capstan's flutter lessens as the tape runs faster, down to a floor.
    const Lanes floor = Lanes{} + 0.3;
    Lanes scale = 1.0 - (speed - speedLaw[0]) * capstanSlope;
    scale = scale < floor ? floor : scale;
    std::memcpy(turns.step + n, &step, sizeof(double) * static_cast<std::size_t>(count));
    std::memcpy(turns.turnCos + n, &c, sizeof(double) * static_cast<std::size_t>(count));
    std::memcpy(turns.turnSin + n, &s, sizeof(double) * static_cast<std::size_t>(count));
    std::memcpy(turns.scale + n, &scale, sizeof(double) * static_cast<std::size_t>(count));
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

void TapeTransport::turnWow(WowPhasors& p, double (&sines)[6][span], int n)
{
    for (int k = 0; k < 4; ++k)
        sines[k][n] = p.s4[k];
    for (int k = 0; k < 2; ++k)
        sines[4 + k][n] = p.s2[k];
    rotate(p.c4, p.s4, p.stepCos4, p.stepSin4);
    rotate(p.c2, p.s2, p.stepCos2, p.stepSin2);
}

template <bool speedMoves, bool depthMoves>
void TapeTransport::advanceTape(Motion* out, const Turns& turns, int count)
{
    const int a = std::clamp(age, 0, 2);
    const double ageScale = wowAgeScale[a];
    const double flutter2 = capstan2Depth[a];
    Smoothed depth = wowDepthControl;
    double scale[span];
    if (depthMoves)
    {
        for (int n = 0; n < count; ++n)
        {
            depth.smoothAndSnap(wowDepthCoef, 1e-9);
            scale[n] = depth.current;
        }
        for (int n = count; n % lanes != 0; ++n)
            scale[n] = 0.0;
    }
    // A held speed, flutter scale or depth in every lane.
    const Lanes heldSpeed = turns.speed[0] + Lanes{};
    const Lanes heldScale = turns.scale[0] + Lanes{};
    const Lanes heldDepth = depth.current + Lanes{};
    // No sample's modulation depends on another's: only the position's sum waits, a sample on the last.
    double pos = tapePosition;
    for (int n = 0; n < count; n += lanes)
    {
        const auto load = [n](Lanes& l, const double* x) { std::memcpy(&l, x + n, sizeof l); };
        // The wow follows running time: its partials are read at the clock before the sample's advance.
        Lanes wow = {};
        for (int k = 0; k < 6; ++k)
        {
            Lanes sine;
            load(sine, turns.wow[k]);
            wow += wowDepth[k] * sine;
        }
        Lanes c;
        Lanes sn;
        load(c, turns.capstanCos);
        load(sn, turns.capstanSin);
        // sin(2 phase + 0.9) from the phasor.
        const Lanes second = 2.0 * sn * c * kCos09 + (c * c - sn * sn) * kSin09;
        const Lanes flutter = capstanDepth * sn + flutter2 * second;
        Lanes driveScale = heldScale;
        Lanes depthScale = heldDepth;
        Lanes speed = heldSpeed;
        if (speedMoves)
        {
            load(driveScale, turns.scale);
            load(speed, turns.speed);
        }
        if (depthMoves)
            load(depthScale, scale);
        Lanes modulation = ageScale * wow + driveScale * flutter;
        // A depth of 1 changes nothing; the product is rounded before the 1 is added, in either build.
        modulation *= depthScale;
        opaque(modulation);
        const Lanes advance = speed * (1.0 + modulation);
        for (int l = 0; l < lanes && n + l < count; ++l)
        {
            pos += advance[l] * samplePeriod;
            out[n + l].position = pos;
        }
    }
    wowDepthControl = depth;
    tapePosition = pos;
}

} // namespace te1
