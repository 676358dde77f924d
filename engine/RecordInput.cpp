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
    humOsc[0] = std::cos(humPhase);
    humOsc[1] = std::sin(humPhase);
    humStep[0] = std::cos(humIncrement);
    humStep[1] = std::sin(humIncrement);
}

void RecordInput::condition(const double* in, double* out, int count)
{
    double high = highpassState;
    double pre = lowpassPrev;
    double low = lowpassState;
    const double fir0 = lowpassFir[0];
    const double fir1 = lowpassFir[1];
    for (int n = 0; n < count; ++n)
    {
        const double x = in[n];
        onePoleStep(high, highpassCoef, x);
        double u = x - high;
        if (matchActive)
        {
            const double v = u;
            u = fir0 * u + fir1 * pre;
            pre = v;
        }
        onePoleStep(low, lowpassCoef, u);
        out[n] = low;
    }
    highpassState = high;
    lowpassPrev = pre;
    lowpassState = low;
}

// The odd harmonics of the fundamental's phasor, by sin((m + 2) x) = 2 cos(2x) sin(m x) - sin((m - 2) x):
// for one sample or for several side by side as vector lanes.
template <typename T> void RecordInput::harmonics(const T& sine, const T& cosine, T& sum) const
{
    const T c = 2.0 * (cosine * cosine - unfused(sine * sine));
    T prev = sine;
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

void RecordInput::hum(double* out, int count)
{
    using Lanes = Doubles4;
    constexpr int lanes = sizeof(Lanes) / sizeof(double);
    for (int at = 0; at < count; at += humRun)
    {
        const int run = std::min(humRun, count - at);
        double sine[humRun];
        double cosine[humRun];
        for (int n = 0; n < run; ++n)
        {
            humPhase += humIncrement;
            if (humPhase > kTwoPi)
                humPhase -= kTwoPi;
            rotate(humOsc, humStep[0], humStep[1]);
            cosine[n] = humOsc[0];
            sine[n] = humOsc[1];
        }
        int n = 0;
        for (; n + lanes <= run; n += lanes)
        {
            Lanes s;
            Lanes c;
            Lanes sum;
            std::memcpy(&s, sine + n, sizeof s);
            std::memcpy(&c, cosine + n, sizeof c);
            harmonics(s, c, sum);
            std::memcpy(out + at + n, &sum, sizeof sum);
        }
        for (; n < run; ++n)
            harmonics(sine[n], cosine[n], out[at + n]);
    }
}

} // namespace te1
