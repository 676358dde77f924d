/*
 * Shapes a signal with a second-order bass shelf followed by a first-order treble shelf, both set
 * by 0..1 controls through small tables. The setters only record a value and report whether it
 * changed; design then computes both shelves. A new bass value has no effect until design runs,
 * while process glides the treble to its target and redesigns that shelf on the way.
 */
#include "EchoTone.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>

namespace te1
{
namespace
{

// Position of a 0..1 control on a six-point table that is symmetric about the middle.
struct TablePoint
{
    int i;
    double t;
};

// Both 0.25 and 0.75 give x = 2.5, so i = 2 and t = 0.5. At either end i stops at 4 with t = 1, so
// that i + 1 stays in the table.
TablePoint tablePoint(double c)
{
    double x = std::abs(2.0 * c - 1.0) * 5.0;
    // The settings keep c in 0..1; this keeps the table index valid regardless (a NaN reads as the middle).
    x = std::isnan(x) ? 0.0 : std::min(x, 5.0);
    const int i = std::min(static_cast<int>(x), 4);
    return {i, x - i};
}

double lerpDb(const double (&table)[6], TablePoint p)
{
    return table[p.i] + p.t * (table[p.i + 1] - table[p.i]);
}

// Interpolates by ratio, so half-way between 100 and 400 is 200; the entries must be positive.
double lerpGeometric(const double (&table)[6], TablePoint p)
{
    return table[p.i] * std::pow(table[p.i + 1] / table[p.i], p.t);
}

// Shelf with unity DC gain, zero at fz and pole at fp (both limited to limitHz).
rm::Coef trebleDesign(double fz, double fp, double limitHz, double rate)
{
    const double pz = std::exp(-kTwoPi * std::min(fz, limitHz) / rate);
    const double pp = std::exp(-kTwoPi * std::min(fp, limitHz) / rate);
    const double b0 = (1.0 - pp) / (1.0 - pz);
    return rm::Coef{b0, -b0 * pz, 0.0, -pp, 0.0};
}
} // namespace

void EchoTone::prepare(double fs, const rm::Matcher& m, bool matching)
{
    sampleRate = fs;
    matcher = m;
    matchActive = matching;
    paramSmoothCoef = smoothingCoef(kParamSmoothTime, fs);
}

void EchoTone::reset()
{
    bassShelf.clear();
    trebleShelf.s = 0.0;
    treble.snap();
}

bool EchoTone::setBass(double value)
{
    if (value == bass)
        return false;
    bass = value;
    return true;
}

bool EchoTone::setTreble(double value)
{
    if (value == treble.target)
        return false;
    treble.target = value;
    return true;
}

void EchoTone::design()
{
    const double fs = sampleRate;
    const TablePoint p = tablePoint(bass);
    const double gDb = lerpDb(bassDb, p);
    const double w = kTwoPi * lerpGeometric(bassHz, p);
    const double qz = lerpGeometric(bassZeroQ, p);
    const double qp = lerpGeometric(bassPoleQ, p);
    // The DC gain is (wz / w) squared, hence 40 and not 20: 12 dB gives wz = 1.995 w and a gain of
    // 3.98.
    const double wz = std::pow(10.0, gDb / 40.0) * w;
    double n2 = wz * wz;
    double n1 = wz / qz;
    double d2 = w * w;
    double d1 = w / qp;
    // Below the middle, swapping numerator and denominator turns the boost into its exact inverse.
    if (bass < 0.5)
    {
        std::swap(n2, d2);
        std::swap(n1, d1);
    }
    // Bilinear transform with s = k (z - 1) / (z + 1); dividing by d makes a0 equal 1.
    const double k = 2.0 * fs;
    const double d = d2 + k * k + d1 * k;
    bassShelf.b0 = (n2 + k * k + n1 * k) / d;
    bassShelf.b1 = 2.0 * (n2 - k * k) / d;
    bassShelf.b2 = (n2 + k * k - n1 * k) / d;
    bassShelf.a1 = 2.0 * (d2 - k * k) / d;
    bassShelf.a2 = (d2 + k * k - d1 * k) / d;

    setTrebleShelf();
}

EchoTone::Resting EchoTone::resting() const
{
    Resting r;
    r.bass = bassShelf;
    r.shelf = trebleShelf;
    return r;
}

void EchoTone::keep(const Resting& r)
{
    bassShelf.s1 = r.bass.s1;
    bassShelf.s2 = r.bass.s2;
    trebleShelf.s = r.shelf.s;
}

void EchoTone::process(const double* in, double* out, int count)
{
    if (rests())
    {
        Resting r = resting();
        for (int n = 0; n < count; ++n)
            out[n] = r.step(in[n]);
        // The loop advanced a local copy, so its filter states must be written back for the next
        // block.
        keep(r);
        return;
    }
    for (int n = 0; n < count; ++n)
    {
        if (treble.current != treble.target)
        {
            treble.smoothAndSnap(paramSmoothCoef, 1e-6);
            setTrebleShelf();
        }
        out[n] = trebleShelf.process(bassShelf.process(in[n]));
    }
}

void EchoTone::setTrebleShelf()
{
    const double c = treble.current;
    const TablePoint p = tablePoint(c);
    const bool boost = c >= 0.5;
    const double f = boost ? lerpGeometric(trebleBoostHz, p) : lerpGeometric(trebleCutHz, p);
    const double g = std::pow(10.0, (boost ? lerpDb(trebleBoostDb, p) : lerpDb(trebleCutDb, p)) / 20.0);
    // The gain at high frequencies tends to fp / fz: g for a boost, 1 / g for a cut.
    const double fz = boost ? f : g * f;
    const double fp = boost ? g * f : f;

    rm::Coef shelf = trebleDesign(fz, fp, rm::kToneDirectLimit * sampleRate, sampleRate);
    // The direct design above stays in use if the match fails.
    if (matchActive)
    {
        rm::Coef matched;
        if (matcher.match(trebleDesign(fz, fp, rm::kToneReferenceLimit, rm::kDesignRate), 1, matched))
            shelf = matched;
    }
    trebleShelf.b0 = shelf.b0;
    trebleShelf.b1 = shelf.b1;
    trebleShelf.a1 = shelf.a1;
}

} // namespace te1
