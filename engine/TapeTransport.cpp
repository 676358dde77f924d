#include "TapeTransport.h"
#include "CpuFeatures.h"
#include "Lanes.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace te1
{
namespace
{
const double kCos09 = std::cos(0.9);
const double kSin09 = std::sin(0.9);

// Two rows' lanes as pairs, lane k's at column[k] + at: in-lane shuffles and stores of halves.
template <int length> void storePair(const Doubles4 (&rows)[2], double (&column)[4][length], int at)
{
    const Doubles4 even = __builtin_shufflevector(rows[0], rows[1], 0, 4, 2, 6);
    const Doubles4 odd = __builtin_shufflevector(rows[0], rows[1], 1, 5, 3, 7);
    const auto half = [](const Doubles4& v, int h) { return reinterpret_cast<const char*>(&v) + 16 * h; };
    std::memcpy(column[0] + at, half(even, 0), 16);
    std::memcpy(column[1] + at, half(odd, 0), 16);
    std::memcpy(column[2] + at, half(even, 1), 16);
    std::memcpy(column[3] + at, half(odd, 1), 16);
}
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
    double v = speedNow;
    double t = clock;
    double h[3] = {headPosNow[0], headPosNow[1], headPosNow[2]};
    double phase = capstanPhase;
    if (glide != Glide::none)
        glideSpeed<glide>(turns, count);
    else
    {
        std::fill_n(turns.speed, lanes, v);
        driveCapstan(turns, 0, 1);
    }
    // Wow partials 0 to 3 turn in a, 4 and 5 in the first two lanes of b, the capstan in b's last two as
    // (cos, sin) and (-sin, cos), whose turn rounds as the first's does: b's sines then hold the capstan's
    // sine and cosine. The capstan is read after its turn and the wow before its, so b's capstan runs a
    // turn ahead.
    Lanes ca;
    Lanes sa;
    Lanes stepCa;
    Lanes stepSa;
    std::memcpy(&ca, wowCos, sizeof ca);
    std::memcpy(&sa, wowSin, sizeof sa);
    std::memcpy(&stepCa, wowStepCos, sizeof stepCa);
    std::memcpy(&stepSa, wowStepSin, sizeof stepSa);
    Lanes cb = {wowCos[4], wowCos[5], capstanOsc[0], -capstanOsc[1]};
    Lanes sb = {wowSin[4], wowSin[5], capstanOsc[1], capstanOsc[0]};
    Lanes stepCb;
    Lanes stepSb;
    const auto turnB = [&](int n)
    {
        stepCb = Lanes{wowStepCos[4], wowStepCos[5], turns.turnCos[n], turns.turnCos[n]};
        stepSb = Lanes{wowStepSin[4], wowStepSin[5], turns.turnSin[n], turns.turnSin[n]};
    };
    turnB(0);
    {
        Lanes turnedC = cb;
        Lanes turnedS = sb;
        rotate(turnedC, turnedS, stepCb, stepSb);
        cb = __builtin_shufflevector(cb, turnedC, 0, 1, 6, 7);
        sb = __builtin_shufflevector(sb, turnedS, 0, 1, 6, 7);
    }
    // A held speed turns the capstan by the same step on every sample.
    const double heldStep = turns.step[0];
    // While nothing glides, a motion's speed and heads' distances are the same four doubles throughout.
    static_assert(offsetof(Motion, headPos) == offsetof(Motion, speed) + sizeof(double) &&
                  sizeof(Motion) == offsetof(Motion, speed) + sizeof(Lanes));
    const Lanes heldMotion = {v, h[0], h[1], h[2]};
    // In a local, not reloaded after each store of a motion.
    const double period = samplePeriod;
    // Sample n's motion but its position; the sines it reads, into rows a and b.
    const auto moveOne = [&](int n, Lanes& rowA, Lanes& rowB)
    {
        Motion& m = out[n];
        t += period;
        m.clock = t;
        if (glide == Glide::none && !headsMove)
            std::memcpy(reinterpret_cast<char*>(&m) + offsetof(Motion, speed), &heldMotion,
                        sizeof heldMotion);
        else
        {
            if (glide != Glide::none)
            {
                v = turns.speed[n];
                turnB(n + 1);
            }
            m.speed = v;
            for (int k = 0; k < 3; ++k)
            {
                if (headsMove)
                    h[k] = glideHead(k, h[k]);
                m.headPos[k] = h[k];
            }
        }
        rowA = sa;
        rowB = sb;
        rotate(ca, sa, stepCa, stepSa);
        rotate(cb, sb, stepCb, stepSb);
    };
    const auto stepAt = [&](int n) { return glide != Glide::none ? turns.step[n] : heldStep; };
    // The capstan's phase over samples n to n + taken. It rises, so a phase that stays short of a turn
    // after the last step did so after each.
    const auto turnPhase = [&](int n, int taken)
    {
        const double before = phase;
        for (int l = 0; l < taken; ++l)
            phase += stepAt(n + l);
        if (phase <= kTwoPi)
            return;
        phase = before;
        for (int l = 0; l < taken; ++l)
        {
            phase += stepAt(n + l);
            if (phase > kTwoPi)
                phase -= kTwoPi;
        }
    };
    // Samples n and n + 1 (if taken) into turns, partial by partial, two samples to a store.
    const auto moveTwo = [&](int n, bool both)
    {
        Lanes rowsA[2] = {};
        Lanes rowsB[2] = {};
        moveOne(n, rowsA[0], rowsB[0]);
        if (both)
            moveOne(n + 1, rowsA[1], rowsB[1]);
        storePair(rowsA, turns.sinesA, n);
        storePair(rowsB, turns.sinesB, n);
    };
    int n = 0;
    for (; n + lanes <= count; n += lanes)
    {
        moveTwo(n, true);
        moveTwo(n + 2, true);
        turnPhase(n, lanes);
    }
    for (int l = n; l < count; l += 2)
        moveTwo(l, l + 1 < count);
    turnPhase(n, count - n);
    for (int l = (count + 1) / 2 * 2; l % lanes != 0; ++l)
        for (int k = 0; k < lanes; ++k)
            turns.sinesA[k][l] = turns.sinesB[k][l] = 0.0;
    std::memcpy(wowCos, &ca, sizeof ca);
    std::memcpy(wowSin, &sa, sizeof sa);
    wowCos[4] = cb[0];
    wowCos[5] = cb[1];
    wowSin[4] = sb[0];
    wowSin[5] = sb[1];
    // b's capstan as the last sample read it.
    capstanOsc[0] = turns.sinesB[3][count - 1];
    capstanOsc[1] = turns.sinesB[2][count - 1];
    clock = t;
    for (int k = 0; k < 3; ++k)
        headPosNow[k] = h[k];
    capstanPhase = phase;
    if (glide != Glide::none)
        advanceTape<true>(out, turns, count);
    else
        advanceTape<false>(out, turns, count);
}

template <bool speedMoves> void TapeTransport::advanceTape(Motion* out, const Turns& turns, int count)
{
    const int a = std::clamp(age, 0, 2);
    const double ageScale = wowAgeScale[a];
    const double flutter2 = capstan2Depth[a];
    // A held speed or flutter scale in every lane.
    const Lanes heldSpeed = turns.speed[0] + Lanes{};
    const Lanes heldScale = turns.scale[0] + Lanes{};
    Smoothed depth = wowDepthControl;
    const bool depthMoves = !depth.settled();
    double depthScale[span];
    if (depthMoves)
    {
        for (int n = 0; n < count; ++n)
        {
            depth.smoothAndSnap(wowDepthCoef, 1e-9);
            depthScale[n] = depth.current;
        }
        for (int n = count; n % lanes != 0; ++n)
            depthScale[n] = 0.0;
    }
    // A depth held at 1 changes nothing.
    const bool unitDepth = !depthMoves && depth.current == 1.0;
    const Lanes heldDepth = depth.current + Lanes{};
    double pos = tapePosition;
    const double period = samplePeriod;
    // No sample's modulation depends on another's: only the position's sum waits, a sample on the last.
    for (int n = 0; n < count; n += lanes)
    {
        const auto load = [n](Lanes& l, const double* x) { std::memcpy(&l, x + n, sizeof l); };
        Lanes wow = {};
        for (int k = 0; k < 4; ++k)
        {
            Lanes sine;
            load(sine, turns.sinesA[k]);
            wow += wowDepth[k] * sine;
        }
        for (int k = 4; k < 6; ++k)
        {
            Lanes sine;
            load(sine, turns.sinesB[k - 4]);
            wow += wowDepth[k] * sine;
        }
        Lanes c;
        Lanes sn;
        load(sn, turns.sinesB[2]);
        load(c, turns.sinesB[3]);
        // sin(2 phase + 0.9) from the phasor.
        const Lanes second = 2.0 * sn * c * kCos09 + (c * c - sn * sn) * kSin09;
        const Lanes flutter = capstanDepth * sn + flutter2 * second;
        Lanes driveScale = heldScale;
        Lanes speed = heldSpeed;
        if (speedMoves)
        {
            load(driveScale, turns.scale);
            load(speed, turns.speed);
        }
        Lanes modulation = ageScale * wow + driveScale * flutter;
        if (!unitDepth)
        {
            Lanes scaled = heldDepth;
            if (depthMoves)
                load(scaled, depthScale);
            // The product is rounded before the 1 is added, in either build.
            modulation *= scaled;
            opaque(modulation);
        }
        Lanes advance = speed * (1.0 + modulation);
        // Its lanes from memory, which costs no shuffle.
        asm("" : "+m"(advance));
        for (int l = 0; l < lanes && n + l < count; ++l)
        {
            pos += advance[l] * period;
            out[n + l].position = pos;
        }
    }
    wowDepthControl = depth;
    tapePosition = pos;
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
    // One past the samples: b's capstan turns ahead.
    for (int n = count; n <= count || n % lanes != 0; ++n)
        turns.speed[n] = v;
    for (int n = 0; n <= count; n += lanes)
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

} // namespace te1
