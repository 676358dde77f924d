#include "RecordInput.h"
#include "Maths.h"

#include <cmath>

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

double RecordInput::condition(double in)
{
    highpassState += highpassCoef * (in - highpassState);
    double u = in - highpassState;
    if (matchActive)
    {
        const double x = u;
        u = lowpassFir[0] * u + lowpassFir[1] * lowpassPrev;
        lowpassPrev = x;
    }
    lowpassState += lowpassCoef * (u - lowpassState);
    return lowpassState;
}

double RecordInput::hum()
{
    humPhase += humIncrement;
    if (humPhase > kTwoPi)
        humPhase -= kTwoPi;
    rotate(humOsc, humStep[0], humStep[1]);
    // Odd harmonics by sin((m + 2) x) = 2 cos(2x) sin(m x) - sin((m - 2) x).
    const double c = 2.0 * (humOsc[0] * humOsc[0] - humOsc[1] * humOsc[1]);
    double prev = humOsc[1];
    double cur = prev + c * prev;
    double sum = humAmp[0] * prev + humAmp[1] * cur;
    for (int j = 2; j < 7; ++j)
    {
        const double next = c * cur - prev;
        prev = cur;
        cur = next;
        sum += humAmp[j] * cur;
    }
    return sum;
}

} // namespace te1
