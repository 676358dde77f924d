#include "PlaybackColour.h"
#include "HeadPlacement.h"
#include "Lanes.h"
#include "Maths.h"
#include "Smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace te1
{
namespace
{

// The three age chains side by side, the fourth lane idle; four samples of the curve.
using Lanes = Doubles4;

// The soft limit's gain (1 + w^p)^(-1/p) at w = |v| / knee as a cubic Hermite table. Its two powers sat
// on every sample's critical path and cost more than the rest of the playback chain; the table keeps
// within 1e-13 of them. Past the compression's peak |v| / knee stays below 1.2953, inside the table.
class SoftLimit
{
public:
    SoftLimit()
    {
        const double p = PlaybackColour::saturationPower;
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
            coef[i] = Lanes{g[i], d[i], 3.0 * (g[i + 1] - g[i]) - 2.0 * d[i] - d[i + 1],
                            2.0 * (g[i] - g[i + 1]) + d[i] + d[i + 1]};
    }

    double operator()(double w) const
    {
        // Written so that a NaN stays a NaN and still reads inside the table.
        const double t = w * (1.0 / kStep);
        const int i = static_cast<int>(t < kSize - 1 ? t : kSize - 1.0);
        const double f = t - i;
        const Lanes& c = coef[i];
        double g;
        hermite(c[0], c[1], c[2], c[3], f, g);
        return g;
    }

    // Four at once into g, lane by lane as one at a time.
    void operator()(const Lanes& w, Lanes& g) const
    {
        const Lanes t = w * (1.0 / kStep);
        const Lanes last = Lanes{} + (kSize - 1.0);
        const Indices i = __builtin_convertvector(t < last ? t : last, Indices);
        const Lanes f = t - __builtin_convertvector(i, Lanes);
        // Each lane's row of four, the rows turned into columns. The rows load whole: copied through memory
        // in halves, they would wait for the halves' stores.
        const Lanes row[4] = {coef[i[0]], coef[i[1]], coef[i[2]], coef[i[3]]};
        const Lanes low01 = __builtin_shufflevector(row[0], row[1], 0, 4, 2, 6);
        const Lanes high01 = __builtin_shufflevector(row[0], row[1], 1, 5, 3, 7);
        const Lanes low23 = __builtin_shufflevector(row[2], row[3], 0, 4, 2, 6);
        const Lanes high23 = __builtin_shufflevector(row[2], row[3], 1, 5, 3, 7);
        hermite(__builtin_shufflevector(low01, low23, 0, 1, 4, 5),
                __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
                __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                __builtin_shufflevector(high01, high23, 2, 3, 6, 7), f, g);
    }

private:
    typedef int Indices __attribute__((vector_size(4 * sizeof(int))));

    template <typename T>
    static void hermite(const T& c0, const T& c1, const T& c2, const T& c3, const T& f, T& g)
    {
        g = c0 + f * (c1 + f * (c2 + f * c3));
    }

    static constexpr int kSize = 1024;
    static constexpr double kStep = 1.3 / kSize;
    Lanes coef[kSize];
};

const SoftLimit kSoftLimit;

// The curve's pieces for one sample or for four side by side, lane by lane the same.
void within(double x, double limit, double& out)
{
    out = std::clamp(x, -limit, limit);
}

void within(const Lanes& x, double limit, Lanes& out)
{
    const Lanes high = Lanes{} + limit;
    const Lanes low = -high;
    // x < low ? low : (high < x ? high : x), NaN through, as a minimum and a maximum: no compare and blend.
    const Lanes below = high < x ? high : x;
    out = below < low ? low : below;
}

void magnitude(double v, double& out)
{
    out = std::fabs(v);
}

void magnitude(const Lanes& v, Lanes& out)
{
    typedef long long Bits __attribute__((vector_size(sizeof(Lanes))));
    Bits bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= ~(Bits{} + (1ll << 63));
    std::memcpy(&out, &bits, sizeof out);
}

void softLimit(double w, double& g)
{
    g = kSoftLimit(w);
}

void softLimit(const Lanes& w, Lanes& g)
{
    kSoftLimit(w, g);
}

// Compression up to the peak of its curve, then the soft limit.
template <typename T> void saturateAt(const T& x, double limit, T& out)
{
    T xc;
    within(x, limit, xc);
    T a;
    magnitude(xc, a);
    const T v = xc * (1.0 - PlaybackColour::saturationA * a / (1.0 + PlaybackColour::saturationB * a));
    T w;
    magnitude(v, w);
    T g;
    softLimit(w * (1.0 / PlaybackColour::saturationKnee), g);
    out = v * g;
}

// A run of samples through the curve in place, four at a time: no sample waits on another.
void saturateRun(double* x, int count, double limit)
{
    int n = 0;
    // Rolled: the chunk's code is fetched anew each chunk, so the loop's size costs more than its branches.
#pragma GCC unroll 1
    for (; n + 4 <= count; n += 4)
    {
        Lanes v;
        std::memcpy(&v, x + n, sizeof v);
        Lanes y;
        saturateAt(v, limit, y);
        std::memcpy(x + n, &y, sizeof y);
    }
    for (; n < count; ++n)
        saturateAt(x[n], limit, x[n]);
}

// A section's step as runSection, with the input's product b2 x rounded on its own on every target, so
// that the build for FMA fuses a2 y however the loop around it compiles: the playback filters' rounding
// stays what it has always been.
double playbackSection(Biquad& f, double x)
{
    const double y = f.b0 * x + f.s1;
    f.s1 = (f.b1 * x + f.s2) - f.a1 * y;
    f.s2 = opaque(f.b2 * x) - f.a2 * y;
    return y;
}

} // namespace

void PlaybackColour::prepare(double fs, const rm::Matcher& m, bool matching)
{
    sampleRate = fs;
    matcher = m;
    matchActive = matching;
    rampLength = gainRampLength(fs);
    fadeLength = std::max(1, static_cast<int>(std::lround(0.002 * fs)));

    // The compression x (1 - A |x| / (1 + B |x|)) peaks here; beyond it the curve stays flat.
    const double d = saturationB - saturationA;
    const double p = saturationB * d;
    const double q = 2.0 * d;
    limit = std::abs(p) < 1e-12 ? -1.0 / q : (-q - std::sqrt(q * q - 4.0 * p)) / (2.0 * p);

    playbackHighpass.setCoefficients(
        rm::rbjHighpass(std::min(highpassHz, rm::kDirectLimit * fs), highpassQ, fs));
}

void PlaybackColour::reset(int age)
{
    playbackHighpass.clear();
    prev = 0.0;
    onePoleState = 0.0;
    twoPole.clear();
    for (AgeChain& c : chain)
    {
        c.onePoleState = 0.0;
        c.twoPole.clear();
    }
    agePrev = 0.0;
    oversampled.reset();
    oversampledShare = antialias ? 1.0 : 0.0;
    fadeLeft = 0;
    for (int k = 0; k < 3; ++k)
    {
        weight[k] = k == age ? 1.0 : 0.0;
        increment[k] = 0.0;
    }
    ageRampCount = 0;
    ageInEffect = age;
}

void PlaybackColour::design(int age, double speed)
{
    const double fs = sampleRate;

    // Make-up so that 1 kHz reaches the saturation at its head-sum level with the base playback corners.
    {
        // While matching, the gain is measured at the design rate instead of fs, so the saturation
        // is driven equally hard at every matched rate. The corners ignore the tape speed, and so
        // does the drive.
        const double rate = matchActive ? rm::kDesignRate : fs;
        const rm::Coef highpass =
            matchActive
                ? rm::rbjHighpass(std::min(highpassHz, rm::kReferenceLimit), highpassQ, rm::kDesignRate)
                : rm::Coef{playbackHighpass.b0, playbackHighpass.b1, playbackHighpass.b2, playbackHighpass.a1,
                           playbackHighpass.a2};
        const double p = std::exp(-kTwoPi * onePoleHz / rate);
        const rm::Coef onePole{1.0 - p, 0.0, 0.0, -p, 0.0};
        const rm::Coef lowpass = rm::poleMappedLowpass(twoPoleHz, twoPoleQ, rate);
        const double g = std::sqrt(rm::magnitudeSquared(highpass, 1000.0, rate) *
                                   rm::magnitudeSquared(onePole, 1000.0, rate) *
                                   rm::magnitudeSquared(lowpass, 1000.0, rate));
        drive = 1.0 / std::max(g, 1e-6);
    }

    for (int k = 0; k < 3; ++k)
    {
        AgeChain& c = chain[k];
        c.pre0 = 1.0;
        c.pre1 = 0.0;
        c.twoPole.b1 = 0.0;
        c.twoPole.b2 = 0.0;
        // A corner of zero marks a chain without filtering: these coefficients make both sections
        // hand their input on.
        if (ageOnePoleHz[k] <= 0.0)
        {
            c.onePoleCoef = 1.0;
            c.twoPole.b0 = 1.0;
            c.twoPole.a1 = 0.0;
            c.twoPole.a2 = 0.0;
            continue;
        }
        const rm::OnePole onePole = rm::designOnePole(matcher, matchActive, ageOnePoleHz[k],
                                                      rm::kToneReferenceLimit, rm::kToneDirectLimit);
        c.onePoleCoef = onePole.g;
        c.pre0 = onePole.c0;
        c.pre1 = onePole.c1;
        // The pole-mapped design steps in when matching is off or the matched design reports
        // failure.
        if (!matchActive ||
            !rm::lowpass48(matcher, c.twoPole, std::min(ageTwoPoleHz[k], rm::kToneReferenceLimit),
                           ageTwoPoleQ[k]))
            c.twoPole.setCoefficients(rm::poleMappedLowpass(
                std::min(ageTwoPoleHz[k], rm::kToneDirectLimit * fs), ageTwoPoleQ[k], fs));
    }

    if (age != ageInEffect)
    {
        // Starting from the present weights avoids a jump when the age changes in mid-fade. The
        // increments sum to zero: from 0, 0.5, 0.5 a change to age 0 adds 1, -0.5 and -0.5, spread
        // over rampLength.
        for (int k = 0; k < 3; ++k)
            increment[k] = ((k == age ? 1.0 : 0.0) - weight[k]) / rampLength;
        ageRampCount = rampLength;
        ageInEffect = age;
    }

    setSpeedLowpass(speed);
}

// The corners follow powers of the speed relative to speedLaw[5]: at twice that speed the one-pole
// goes from 3897 Hz to about 13.55 kHz and the two-pole from 5959 Hz to about 7.58 kHz, before
// their limits.
void PlaybackColour::setSpeedLowpass(double speed)
{
    const double fs = sampleRate;
    designSpeed = speed;
    speedTolerance = 0.002 * speed;
    const double r = speed / speedLaw[5];
    const double f1 = onePoleHz * std::pow(r, onePoleExp);
    const double f2 = twoPoleHz * std::pow(r, twoPoleExp);

    const rm::OnePole onePole =
        rm::designOnePole(matcher, matchActive, f1, rm::kToneReferenceLimit, rm::kToneDirectLimit);
    onePoleCoef = onePole.g;
    pre[0] = onePole.c0;
    pre[1] = onePole.c1;
    if (!matchActive || !rm::lowpass48(matcher, twoPole, std::min(f2, rm::kToneReferenceLimit), twoPoleQ))
        twoPole.setCoefficients(rm::poleMappedLowpass(std::min(f2, rm::kToneDirectLimit * fs), twoPoleQ, fs));
}

void PlaybackColour::stepAgeRamp()
{
    if (ageRampCount <= 0)
        return;
    // The last step assigns the weights outright, so that rounding in the summed increments leaves
    // no trace.
    if (--ageRampCount > 0)
        for (int k = 0; k < 3; ++k)
            weight[k] += increment[k];
    else
        for (int k = 0; k < 3; ++k)
            weight[k] = k == ageInEffect ? 1.0 : 0.0;
}

void PlaybackColour::setAntialias(bool on)
{
    if (on == antialias)
        return;
    // From silence when it was not running; a fade under way turns round where it is.
    if (oversampledShare == 0.0)
        oversampled.reset();
    antialias = on;
    fadeLeft = fadeLength;
    fadeStep = ((on ? 1.0 : 0.0) - oversampledShare) / fadeLength;
}

double PlaybackColour::saturate(double x) const
{
    return saturateWithin(x, limit);
}

double PlaybackColour::saturateWithin(double x, double limit)
{
    double y;
    saturateAt(x, limit, y);
    return y;
}

void PlaybackColour::process(const double* headSum, const TapeTransport::Motion* motion, double* out,
                             int count)
{
    // Matching holds over a run; a crossfade may end within one, but only a design starts one.
    const bool crossfading = ageRampCount > 0;
    if (antialias || fadeLeft > 0)
        runAs<true>(crossfading, headSum, motion, out, count);
    else
        runAs<false>(crossfading, headSum, motion, out, count);
}

template <bool Antialias>
void PlaybackColour::runAs(bool crossfading, const double* headSum, const TapeTransport::Motion* motion,
                           double* out, int count)
{
    if (matchActive && crossfading)
        run<true, true, Antialias>(headSum, motion, out, count);
    else if (matchActive)
        run<true, false, Antialias>(headSum, motion, out, count);
    else if (crossfading)
        run<false, true, Antialias>(headSum, motion, out, count);
    else
        run<false, false, Antialias>(headSum, motion, out, count);
}

// The filters' states and coefficients are copied into locals for the run, so that they stay in registers
// while the samples go out, and written back at its end.
template <bool Matching, bool Crossfading, bool Antialias>
void PlaybackColour::run(const double* headSum, const TapeTransport::Motion* motion, double* out, int count)
{
    Biquad highpass = playbackHighpass;
    Biquad lowpass = twoPole;
    double preIn = prev;
    double onePole = onePoleState;
    double g = onePoleCoef;
    double g0 = pre[0];
    double g1 = pre[1];
    double speedAtDesign = designSpeed;
    double tolerance = speedTolerance;
    const double gain = drive;
    const double clampAt = limit;
    const int inEffect = ageInEffect;

    Lanes b0{}, b1{}, b2{}, a1{}, a2{}, s1{}, s2{}, ageCoef{}, ageState{}, pre0{}, pre1{};
    for (int k = 0; k < 3; ++k)
    {
        const AgeChain& c = chain[k];
        b0[k] = c.twoPole.b0;
        b1[k] = c.twoPole.b1;
        b2[k] = c.twoPole.b2;
        a1[k] = c.twoPole.a1;
        a2[k] = c.twoPole.a2;
        s1[k] = c.twoPole.s1;
        s2[k] = c.twoPole.s2;
        ageCoef[k] = c.onePoleCoef;
        ageState[k] = c.onePoleState;
        pre0[k] = c.pre0;
        pre1[k] = c.pre1;
    }
    double agePreIn = agePrev;

    const auto departs = [&](int n) { return std::fabs(motion[n].speed - speedAtDesign) > tolerance; };
    const auto redesign = [&](int n)
    {
        setSpeedLowpass(motion[n].speed);
        lowpass.setCoefficients(twoPole);
        g = onePoleCoef;
        g0 = pre[0];
        g1 = pre[1];
        speedAtDesign = designSpeed;
        tolerance = speedTolerance;
    };
    // Sample n up to the saturation, at the design in force.
    const auto filtered = [&](int n)
    {
        double y = playbackSection(highpass, headSum[n]);
        if constexpr (Matching)
        {
            const double in = y;
            y = g0 * y + g1 * preIn;
            preIn = in;
        }
        onePoleStep(onePole, g, y);
        return playbackSection(lowpass, onePole) * gain;
    };
    // Samples [from, to) up to the saturation into x. A redesign leaves the loop of samples: a call inside it
    // would keep the filters' states in memory, their recursions waiting on stores.
    const auto driven = [&](int from, int to, double* x)
    {
        for (int n = from; n < to;)
        {
            if (departs(n))
                redesign(n);
            // One copy of the filters' step, for the size of the chunk's code.
            do
                x[n - from] = filtered(n);
            while (++n < to && !departs(n));
        }
    };
    // Sample n from the saturation's s on.
    const auto aged = [&](int n, double s)
    {
        Lanes z = {s, s, s, s};
        if constexpr (Matching)
        {
            z = pre0 * s + pre1 * agePreIn;
            agePreIn = s;
        }
        onePoleStep(ageState, ageCoef, z);
        Lanes age;
        runSection(ageState, age, b0, b1, b2, a1, a2, s1, s2);

        if constexpr (Crossfading)
        {
            stepAgeRamp();
            if (ageRampCount > 0)
            {
                out[n] = weight[0] * age[0] + weight[1] * age[1] + weight[2] * age[2];
                return;
            }
        }
        out[n] = age[inEffect];
    };

    if constexpr (Antialias)
    {
        // The oversampled saturation takes each piece of the run in one pass between the two.
        for (int at = 0; at < count; at += Oversampled::kPiece)
        {
            const int piece = std::min(Oversampled::kPiece, count - at);
            double x[Oversampled::kPiece];
            driven(at, at + piece, x);
            for (int i = 0; i < piece; ++i)
                oversampled.feed(i, x[i]);
            oversampled.shape(piece, [clampAt](double v) { return saturateWithin(v, clampAt); });
            for (int i = 0; i < piece; ++i)
            {
                double s = oversampled.take(i);
                if (fadeLeft > 0)
                {
                    oversampledShare = --fadeLeft > 0 ? oversampledShare + fadeStep : (antialias ? 1.0 : 0.0);
                    const double direct = saturateWithin(x[i], clampAt);
                    s = direct + oversampledShare * (s - direct);
                }
                aged(at + i, s);
                if constexpr (!Matching)
                    agePreIn = s;
            }
        }
    }
    else
    {
        // The curve waits on no recursion: it takes each piece four samples at a time between the filters.
        for (int at = 0; at < count; at += kPiece)
        {
            const int piece = std::min(kPiece, count - at);
            double x[kPiece];
            driven(at, at + piece, x);
            saturateRun(x, piece, clampAt);
            for (int i = 0; i < piece; ++i)
                aged(at + i, x[i]);
            // Outside matching the pre-section's last input is only kept, so the loop broadcasts from memory.
            if constexpr (!Matching)
                agePreIn = x[piece - 1];
        }
    }

    playbackHighpass.s1 = highpass.s1;
    playbackHighpass.s2 = highpass.s2;
    twoPole.s1 = lowpass.s1;
    twoPole.s2 = lowpass.s2;
    prev = preIn;
    onePoleState = onePole;
    for (int k = 0; k < 3; ++k)
    {
        AgeChain& c = chain[k];
        c.twoPole.s1 = s1[k];
        c.twoPole.s2 = s2[k];
        c.onePoleState = ageState[k];
    }
    agePrev = agePreIn;
}

} // namespace te1
