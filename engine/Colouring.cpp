#include "RidoZeze.h"

#include <algorithm>
#include <cmath>

namespace te1
{
namespace
{

// The soft limit's gain (1 + w^p)^(-1/p) at w = |v| / knee as a cubic Hermite table. Its two powers sat
// on every sample's critical path and cost more than the rest of the playback chain; the table keeps
// within 1e-13 of them. Past the compression's peak |v| / knee stays below 1.2953, inside the table.
class SoftLimit
{
public:
    SoftLimit()
    {
        const double p = RidoZeze::saturationPower;
        double g[kSize + 1];
        double d[kSize + 1];
        for (int i = 0; i <= kSize; ++i)
        {
            const double w = i * kStep;
            const double wp = std::pow(w, p);
            g[i] = std::pow(1.0 + wp, -1.0 / p);
            d[i] = i == 0 ? 0.0 : -wp / w * g[i] / (1.0 + wp) * kStep;
        }
        for (int i = 0; i < kSize; ++i)
        {
            coef[i][0] = g[i];
            coef[i][1] = d[i];
            coef[i][2] = 3.0 * (g[i + 1] - g[i]) - 2.0 * d[i] - d[i + 1];
            coef[i][3] = 2.0 * (g[i] - g[i + 1]) + d[i] + d[i + 1];
        }
    }

    double operator()(double w) const
    {
        // Written so that a NaN stays a NaN and still reads inside the table.
        const double t = w * (1.0 / kStep);
        const int i = t < kSize - 1 ? static_cast<int>(t) : kSize - 1;
        const double f = t - i;
        const double* c = coef[i];
        return c[0] + f * (c[1] + f * (c[2] + f * c[3]));
    }

private:
    static constexpr int kSize = 1024;
    static constexpr double kStep = 1.3 / kSize;
    double coef[kSize][4];
};

const SoftLimit kSoftLimit;

} // namespace

double RidoZeze::saturate(double x) const
{
    // Compression up to the peak of its curve, then the soft limit.
    const double a = std::min(std::fabs(x), saturationLimit);
    const double xc = std::clamp(x, -saturationLimit, saturationLimit);
    const double v = xc * (1.0 - saturationA * a / (1.0 + saturationB * a));
    return v * kSoftLimit(std::fabs(v) * (1.0 / saturationKnee));
}

double RidoZeze::colourPlayback(double headSum)
{
    double y = playbackHighpass.process(headSum);
    if (matchActive)
    {
        const double in = y;
        y = playbackPre[0] * y + playbackPre[1] * playbackPrev;
        playbackPrev = in;
    }
    playbackOnePoleState += playbackOnePoleCoef * (y - playbackOnePoleState);
    const double s = saturate(playbackTwoPole.process(playbackOnePoleState) * drive);

    // All three age chains run, so an age change crossfades between warmed-up filters.
    double out[3];
    for (int k = 0; k < 3; ++k)
    {
        AgeChain& c = ageChain[k];
        const double z = matchActive ? c.pre0 * s + c.pre1 * agePrev : s;
        c.onePoleState += c.onePoleCoef * (z - c.onePoleState);
        out[k] = c.twoPole.process(c.onePoleState);
    }
    agePrev = s;
    if (ageRampCount > 0)
        return ageWeight[0] * out[0] + ageWeight[1] * out[1] + ageWeight[2] * out[2];
    return out[std::clamp(age, 0, 2)];
}

} // namespace te1
