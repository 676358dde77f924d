#include "RidoZeze.h"

#include <algorithm>
#include <cmath>

namespace te1
{

double RidoZeze::duckGain(const double* x)
{
    if (duckAmount.current <= 0.0)
    {
        duckEnvelope = 0.0;
        return 1.0;
    }
    double peak = 0.0;
    for (int c = 0; c < numInputs; ++c)
        peak = std::max(peak, std::fabs(x[c]));
    duckEnvelope += (peak > duckEnvelope ? duckAttackCoef : duckReleaseCoef) * (peak - duckEnvelope);
    // The ducker starts at -40 dBFS and takes 0.8 dB per dB above it, 24 dB at most.
    const double level = 20.0 * std::log10(duckEnvelope + 1e-12) + 40.0;
    if (level <= 0.0)
        return 1.0;
    return dbToGain(-duckAmount.current * std::min(0.8 * level, 24.0));
}

void RidoZeze::outputStage(double echo, double reverb, double duck, const double* x, double* y)
{
    echo *= echoMakeupGain * smoothedParam[kEchoGain].current;
    if (duck != 1.0)
    {
        echo *= duck;
        reverb *= duck;
    }
    const double m = mix.current;
    const double dryWeight = std::min(2.0 * (1.0 - m), 1.0);
    const double wetWeight = std::min(2.0 * m, 1.0);
    const double inputGain = smoothedParam[kInputGain].current;
    const double power = smoothedParam[kPower].current;
    const double outputGain = smoothedParam[kOutputGain].current;

    for (int ch = 0; ch < numOutputs; ++ch)
    {
        const double in = x[ch == 0 ? 0 : std::min(ch, numInputs - 1)];
        double d = inputGain * in;
        dryShelfState[ch] += dryShelfCoef * (d - dryShelfState[ch]);
        d -= dryShelfMix * dryShelfState[ch];

        double v = dryLowpass.b0 * d + dryLowpassS1[ch];
        dryLowpassS1[ch] = dryLowpass.b1 * d - dryLowpass.a1 * v + dryLowpassS2[ch];
        dryLowpassS2[ch] = dryLowpass.b2 * d - dryLowpass.a2 * v;
        if (dryAllpassOn)
        {
            const double z = dryAllpass * v + dryAllpassState[ch];
            dryAllpassState[ch] = v - dryAllpass * z;
            v = z;
        }
        const double dry = dryTrimGain * v * (1.0 - smoothedParam[kWetOnly].current);

        double e = echo;
        double r = reverb;
        if (numOutputs == 2)
        {
            // Linear balance: the centre sends each side the signal once, an extreme one side twice.
            const double echoSide =
                ch == 0 ? 1.0 - smoothedParam[kEchoPan].current : smoothedParam[kEchoPan].current;
            const double reverbSide =
                ch == 0 ? 1.0 - smoothedParam[kReverbPan].current : smoothedParam[kReverbPan].current;
            e = 2.0 * echo * echoSide;
            r = 2.0 * reverb * reverbSide;
        }
        const double w = wetWeight * (e + r) + dryWeight * dry;
        y[ch] = power == 0.0 ? in : (1.0 - power) * in + power * outputGain * w;
    }
}

} // namespace te1
