/*
 * Conditions the mono input through a high-pass, an optional matched pre-section and a low-pass,
 * and synthesises the mains hum by rotating a unit phasor and deriving its odd harmonics.
 * prepare() sets the coefficients and resync() the phasor. After that, samples come either from
 * condition() and hum(), or from a caller that steps a Running copy itself. Either way the state
 * leaves through running() and must return through keep().
 */
#include "RecordInput.h"
#include "Biquad.h"
#include "Lanes.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace te1
{

void RecordInput::prepare(double fs, const rm::Matcher& matcher, bool matching)
{
    matchActive = matching;
    highpassCoef = rm::onePoleCoef(highpassHz, fs);
    const rm::OnePole lowpass =
        rm::designOnePole(matcher, matching, lowpassHz, rm::kReferenceLimit, rm::kDirectLimit);
    lowpassCoef = lowpass.g;
    lowpassFir[0] = lowpass.c0;
    lowpassFir[1] = lowpass.c1;

    humIncrement = kTwoPi * humHz / fs;
    for (int k = 0; k < 7; ++k)
    {
        const double level = humDb + humHarmDb[k];
        // The root of two turns an RMS level into a sine's peak. The weakest harmonic, at -126.3 -
        // 22.8 = -149.1 dB, still clears the -150 dB floor.
        humAmp[k] = level > -150.0 ? std::sqrt(2.0) * std::pow(10.0, level / 20.0) : 0.0;
    }
}

void RecordInput::reset()
{
    highpassState = 0.0;
    lowpassPrev = 0.0;
    lowpassState = 0.0;
    humPhase = 0.0;
}

void RecordInput::resync()
{
    // prepare() and reset() leave the phasor and its step untouched, so this must run after them
    // and before the next hum samples.
    humOsc[0] = std::cos(humPhase);
    humOsc[1] = std::sin(humPhase);
    humStep[0] = std::cos(humIncrement);
    humStep[1] = std::sin(humIncrement);
}

RecordInput::Running RecordInput::running() const
{
    Running r;
    r.matchActive = matchActive;
    r.highpassCoef = highpassCoef;
    r.lowpassCoef = lowpassCoef;
    r.fir0 = lowpassFir[0];
    r.fir1 = lowpassFir[1];
    r.high = highpassState;
    r.pre = lowpassPrev;
    r.low = lowpassState;
    r.increment = humIncrement;
    r.phase = humPhase;
    r.osc = Doubles2{humOsc[0], humOsc[1]};
    r.stepCos = humStep[0];
    r.stepSines = Doubles2{-humStep[1], humStep[1]};
    return r;
}

void RecordInput::keep(const Running& r)
{
    // Filters and oscillator return together, so keeping an older copy would undo whatever another
    // copy had advanced meanwhile.
    highpassState = r.high;
    lowpassPrev = r.pre;
    lowpassState = r.low;
    humPhase = r.phase;
    humOsc[0] = r.osc[0];
    humOsc[1] = r.osc[1];
}

void RecordInput::condition(const double* in, double* out, int count)
{
    Running r = running();
    for (int n = 0; n < count; ++n)
        out[n] = r.condition(in[n]);
    keep(r);
}

// The odd harmonics of the fundamental's phasor, by sin((m + 2) x) = 2 cos(2x) sin(m x) - sin((m - 2) x):
// for one sample or for several side by side as vector lanes.
template <typename T> void RecordInput::harmonics(const T& sine, const T& cosine, T& sum) const
{
    const T c = 2.0 * (cosine * cosine - unfused(sine * sine));
    T prev = sine;
    // With m = 1 the subtracted term is sin(-x) = -sin(x), hence the plus: sin(3x) = sin(x) + c
    // sin(x).
    T cur = prev + c * prev;
    sum = unfused(humAmp[0] * prev) + humAmp[1] * cur;
    for (int j = 2; j < 7; ++j)
    {
        const T next = c * cur - prev;
        prev = cur;
        cur = next;
        sum += humAmp[j] * cur;
    }
}

void RecordInput::humFour(const double* cosine, const double* sine, Doubles4& out) const
{
    Doubles4 s;
    Doubles4 c;
    std::memcpy(&s, sine, sizeof s);
    std::memcpy(&c, cosine, sizeof c);
    harmonics(s, c, out);
}

double RecordInput::humOne(double cosine, double sine) const
{
    double sum;
    harmonics(sine, cosine, sum);
    return sum;
}

void RecordInput::humFrom(const double* cosine, const double* sine, double* out, int count) const
{
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        Doubles4 sum;
        humFour(cosine + n, sine + n, sum);
        std::memcpy(out + n, &sum, sizeof sum);
    }
    // The one to three samples left over, such as the last two of ten, use the same recurrence
    // singly.
    for (; n < count; ++n)
        out[n] = humOne(cosine[n], sine[n]);
}

void RecordInput::hum(double* out, int count)
{
    Running r = running();
    for (int at = 0; at < count; at += humRun)
    {
        const int run = std::min(humRun, count - at);
        double sine[humRun];
        double cosine[humRun];
        for (int n = 0; n < run; ++n)
            r.turnHum(cosine[n], sine[n]);
        humFrom(cosine, sine, out + at, run);
    }
    keep(r);
}

} // namespace te1
