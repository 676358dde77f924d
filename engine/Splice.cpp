#include "Splice.h"
#include "Lanes.h"
#include "Maths.h"

#include <algorithm>

#include <cmath>
#include <cstdint>

namespace te1
{
namespace
{
constexpr double kLn10 = 2.30258509299404568402;

// cos(x) for |x| < pi / 2 as its series, nested (1 - x^2 / 2 (1 - x^2 / 12 (1 - ...))): the terms past the
// twentieth power lie below the rounding. Each series is a chain of steps: several side by side overlap.
template <int rows> void cosSeries(const Doubles4 (&x)[rows], Doubles4 (&c)[rows])
{
    static constexpr double factors[10] = {1.0 / 380.0, 1.0 / 306.0, 1.0 / 240.0, 1.0 / 182.0, 1.0 / 132.0,
                                           1.0 / 90.0,  1.0 / 56.0,  1.0 / 30.0,  1.0 / 12.0,  1.0 / 2.0};
    Doubles4 y[rows];
    for (int i = 0; i < rows; ++i)
    {
        y[i] = x[i] * x[i];
        c[i] = Doubles4{} + 1.0;
    }
    for (double f : factors)
        for (int i = 0; i < rows; ++i)
            c[i] = 1.0 - y[i] * f * c[i];
}
} // namespace

void Splice::setRate(double fs)
{
    bumpStep = std::exp(-1.0 / (fs * bumpTau));
}

void Splice::reset()
{
    position = startPosition;
    for (int k = 0; k < 3; ++k)
    {
        phasePrev[k] = 1e9;
        hitTime[k] = -1e9;
        bumpDecay[k] = 0.0;
        wrap[k].reset();
    }
}

double Splice::read(int k, double q, bool playing, double clock, double headPos, double speed, double& gain)
{
    double u;
    const double r = readPhase(k, q, clock, headPos, speed, u);
    gain = 1.0;
    if (playing)
        dipGains(&u, &gain, 1);
    return r;
}

double Splice::readPhase(int k, double q, double clock, double headPos, double speed, double& u)
{
    u = wrap[k](q - position);

    // A forward step over the bump point starts the timing bump; a moved splice jumps and does not.
    const bool hit = phasePrev[k] < bumpAt && u >= bumpAt && u - phasePrev[k] < 0.01;
    if (hit)
        hitTime[k] = clock;
    phasePrev[k] = u;

    // The bump is the difference of two decays, the head's one delayed by its distance in time. The
    // decay since the hit follows the clock one sample's factor at a time (exp(-dt / bumpTau) to a few
    // units of rounding); the delayed one is it times exp(d / bumpTau), once the delay has passed.
    double offset = 0.0;
    const double dt = clock - hitTime[k];
    if (dt >= 0.0 && dt < bumpLength)
    {
        const double d = headPos / speed;
        bumpDecay[k] = hit ? 1.0 : bumpDecay[k] * bumpStep;
        offset = bumpOffset(k, dt, d, bumpDecay[k]);
    }
    return q - speed * offset;
}

void Splice::dipGains(const double* u, double* gain, int count)
{
    // The shape's series and divisions take the phases side by side, four rows of four at a time; the
    // library's exp one at a time.
    using Lanes = Doubles4;
    constexpr int rows = 4;
    for (int from = 0; from < count; from += rows * lanes)
    {
        const int last = std::min(count - from, rows * lanes) - 1;
        Lanes p[rows];
        Lanes z[rows];
        Lanes x[rows];
        for (int i = 0; i < rows; ++i)
        {
            for (int l = 0; l < lanes; ++l)
                p[i][l] = u[from + std::min(i * lanes + l, last)];
            z[i] = (p[i] - dipCentre) / dipWidth;
            x[i] = z[i] * kPi / 2.0;
        }
        Lanes c[rows];
        cosSeries(x, c);
        for (int i = 0; i < rows && i * lanes <= last; ++i)
        {
            const Lanes zero = {};
            const Lanes one = zero + 1.0;
            Lanes shape = -dipDb * c[i] * c[i];
            shape = ((z[i] < one) & (z[i] > -one)) ? shape : zero;
            Lanes zn[2];
            for (int n = 0; n < 2; ++n)
                zn[n] = (p[i] - notchCentre[n]) / notchWidth[n];
            for (int l = 0; l < lanes && i * lanes + l <= last; ++l)
            {
                double& g = gain[from + i * lanes + l];
                g = 1.0;
                if (!(p[i][l] <= dipEnd))
                    continue;
                double db = shape[l];
                for (int n = 0; n < 2; ++n)
                {
                    const double v = zn[n][l];
                    if (std::fabs(v) < 5.0)
                        db -= notchDb[n] * std::exp(-v * v / 2.0);
                }
                // 10^(db / 20), to a unit of rounding.
                if (db != 0.0)
                    g = std::exp(db * (kLn10 / 20.0));
            }
        }
    }
}

double Splice::lag(int k, double d)
{
    if (d != lagFor[k])
    {
        // The speed glides, and d with it, on every sample: exp at the grid point below d, times the series
        // for the rest (x < 6e-4, so the terms past the fourth power lie below the rounding). A few units
        // of rounding from exp(d / bumpTau), and a function of d alone.
        lagFor[k] = d;
        const double a = static_cast<double>(static_cast<std::int64_t>(d * lagGrid)) / lagGrid;
        if (a != lagAnchor[k])
        {
            lagAnchor[k] = a;
            lagAnchorGain[k] = std::exp(a / bumpTau);
        }
        const double x = (d - a) / bumpTau;
        lagGain[k] = lagAnchorGain[k] * (1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0 + x * (1.0 / 24.0)))));
    }
    return lagGain[k];
}

double Splice::bumpOffset(int k, double sinceHit, double d, double decay)
{
    const double delayed = sinceHit > d ? decay * lag(k, d) : 1.0;
    return bumpMs / 1000.0 * (delayed - decay);
}

double Splice::climbPhase(int k, double qFirst, double qLast)
{
    if (!(qLast >= qFirst))
        return -1.0;
    // The first read steps on from the last one as read() takes a step; from there the reads climb to u,
    // through the loop's end at most once.
    const double from = phasePrev[k];
    const double u0 = wrap[k](qFirst - position);
    const double u = wrap[k](qLast - position);
    const bool hitFirst = from < bumpAt && u0 >= bumpAt && u0 - from < 0.01;
    const bool noHit = u0 >= bumpAt ? u >= u0 || u < bumpAt : u >= u0 && u < bumpAt;
    return noHit && !hitFirst ? u : -1.0;
}

bool Splice::passQuietly(int k, double qFirst, double qLast, double clockFirst)
{
    if (!(clockFirst - hitTime[k] >= bumpLength))
        return false;
    const double u = climbPhase(k, qFirst, qLast);
    if (u < 0.0)
        return false;
    phasePrev[k] = u;
    return true;
}

Splice::Clearance Splice::passClear(int k, double qFirst, double qLast, double clockFirst, double clockLast)
{
    const double dtFirst = clockFirst - hitTime[k];
    const bool quiet = dtFirst >= bumpLength;
    if ((!quiet && !(dtFirst >= 0.0 && clockLast - hitTime[k] < bumpLength)) || !(qLast >= qFirst))
        return Clearance::none;
    // Climbing from past the dip and not through the loop's end, the reads cannot reach the dip, nor
    // start a bump (a step from before the bump point to past the dip is no forward step).
    const double u0 = wrap[k](qFirst - position);
    const double u = wrap[k](qLast - position);
    if (!(u0 > dipEnd && u >= u0))
        return Clearance::none;
    phasePrev[k] = u;
    return quiet ? Clearance::quiet : Clearance::bump;
}

double Splice::bumpRead(int k, double q, double clock, double headPos, double speed)
{
    const double d = headPos / speed;
    bumpDecay[k] *= bumpStep;
    return q - speed * bumpOffset(k, clock - hitTime[k], d, bumpDecay[k]);
}

bool Splice::passThroughBump(int k, double qFirst, double qLast, double clockFirst, double clockLast,
                             int count, double headPos, double speed, double& lastRead)
{
    if (!(clockFirst - hitTime[k] >= 0.0 && clockLast - hitTime[k] < bumpLength))
        return false;
    const double u = climbPhase(k, qFirst, qLast);
    if (u < 0.0)
        return false;
    phasePrev[k] = u;
    // Every read runs the bump: its decay takes each one's step, and only the last read's place counts.
    const double e2 = decayedBy(k, count);
    bumpDecay[k] = e2;
    lastRead = qLast - speed * bumpOffset(k, clockLast - hitTime[k], headPos / speed, e2);
    return true;
}

double Splice::decayedBy(int k, int count)
{
    if (count != stepsFor || bumpStep != stepFor || bumpDecay[k] != decayFrom[k])
    {
        // A chain of count multiplications is all latency: the other heads' decays ride along in its lanes,
        // for the silent heads that follow in the same chunk.
        Doubles4 e = {bumpDecay[0], bumpDecay[1], bumpDecay[2], bumpDecay[0]};
        for (int n = 0; n < count; ++n)
            e *= bumpStep;
        for (int j = 0; j < 3; ++j)
        {
            decayFrom[j] = bumpDecay[j];
            decayTo[j] = e[j];
        }
        stepsFor = count;
        stepFor = bumpStep;
    }
    return decayTo[k];
}

} // namespace te1
