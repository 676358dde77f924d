#include "Splice.h"
#include "Maths.h"

#include <cmath>

namespace te1
{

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
    const double u = wrap[k](q - position);

    // A forward step over the bump point starts the timing bump; a moved splice jumps and does not.
    const bool hit = phasePrev[k] < bumpAt && u >= bumpAt && u - phasePrev[k] < 0.01;
    if (hit)
        hitTime[k] = clock;
    phasePrev[k] = u;

    // The bump is the difference of two decays, the head's one delayed by its distance in time. The
    // decay since the hit follows the clock one sample's factor at a time (exp(-dt / bumpTau) to a few
    // units of rounding); the delayed one is it times exp(d / bumpTau), computed again when d moves.
    double offset = 0.0;
    const double dt = clock - hitTime[k];
    if (dt >= 0.0 && dt < 8.0 * bumpTau)
    {
        const double d = headPos / speed;
        if (d != lagFor[k])
        {
            lagFor[k] = d;
            lagGain[k] = std::exp(d / bumpTau);
        }
        bumpDecay[k] = hit ? 1.0 : bumpDecay[k] * bumpStep;
        const double e2 = bumpDecay[k];
        const double e1 = dt > d ? e2 * lagGain[k] : 1.0;
        offset = bumpMs / 1000.0 * (e1 - e2);
    }

    gain = 1.0;
    if (playing && u <= 1.4)
    {
        double db = 0.0;
        const double z = (u - dipCentre) / dipWidth;
        if (std::fabs(z) < 1.0)
        {
            const double c = std::cos(z * kPi / 2.0);
            db = -dipDb * c * c;
        }
        for (int n = 0; n < 2; ++n)
        {
            const double zn = (u - notchCentre[n]) / notchWidth[n];
            if (std::fabs(zn) < 5.0)
                db -= notchDb[n] * std::exp(-zn * zn / 2.0);
        }
        if (db != 0.0)
            gain = std::pow(10.0, db / 20.0);
    }
    return q - speed * offset;
}

bool Splice::passQuietly(int k, double qFirst, double qLast, double clockFirst)
{
    if (!(clockFirst - hitTime[k] >= 8.0 * bumpTau) || !(qLast >= qFirst))
        return false;
    // The reads climb from the last one to u, through the loop's end at most once.
    const double u = wrap[k](qLast - position);
    const double from = phasePrev[k];
    const bool noHit = from >= bumpAt ? u >= from || u < bumpAt : u >= from && u < bumpAt;
    if (!noHit)
        return false;
    phasePrev[k] = u;
    return true;
}

} // namespace te1
