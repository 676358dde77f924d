#include "Oversampled.h"

#include <cmath>

namespace te1
{
namespace
{

// An elliptic half-band filter as two allpass chains: the coefficients of the order 2N + 1 design whose
// transition band is 0.25 -+ `transition` of the rate (after Valenzuela and Constantinides).
template <int N> struct HalfBandDesign
{
    double a[N];

    explicit HalfBandDesign(double transition)
    {
        double k = std::tan((1.0 - 2.0 * transition) * M_PI / 4.0);
        k *= k;
        const double root = std::pow(1.0 - k * k, 0.25);
        const double e = 0.5 * (1.0 - root) / (1.0 + root);
        const double e4 = e * e * e * e;
        // The nome of the elliptic modulus, by its series.
        const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
        const int order = 2 * N + 1;
        for (int c = 1; c <= N; ++c)
        {
            double num = 0.0;
            for (int i = 0, sign = 1; i < 20; ++i, sign = -sign)
                num += sign * std::pow(q, i * (i + 1)) * std::sin((2 * i + 1) * c * M_PI / order);
            double den = 0.5;
            for (int i = 1, sign = -1; i < 20; ++i, sign = -sign)
                den += sign * std::pow(q, i * i) * std::cos(2 * i * c * M_PI / order);
            const double w = std::pow(q, 0.25) * num / den;
            const double w2 = w * w;
            const double x = std::sqrt((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
            a[c - 1] = (1.0 - x) / (1.0 + x);
        }
    }
};

} // namespace

const double (&Oversampled::wideCoefs())[kWide]
{
    static const HalfBandDesign<kWide> design(0.25 - 0.2083);
    return design.a;
}

const double (&Oversampled::narrowCoefs())[kNarrow]
{
    static const HalfBandDesign<kNarrow> design(0.25 - 0.146);
    return design.a;
}

Oversampled::Oversampled()
    : wideUp(wideCoefs()), narrowUp(narrowCoefs()), narrowDown(narrowCoefs()), wideDown(wideCoefs())
{
}

void Oversampled::reset()
{
    wideUp.reset();
    narrowUp.reset();
    narrowDown.reset();
    wideDown.reset();
}

} // namespace te1
