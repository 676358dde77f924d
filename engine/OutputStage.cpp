#include "OutputStage.h"
#include "Laws.h"

#include <algorithm>
#include <cmath>

namespace te1
{

void OutputStage::prepare(double fs, int ins, int outs, const rm::Matcher& matcher, bool matching)
{
    sampleRate = fs;
    numInputs = ins;
    numOutputs = outs;
    paramSmoothCoef = smoothingCoef(kParamSmoothTime, fs);
    powerRampStep = 1.0 / std::max(powerRampTime * fs, 1.0);
    mixCoef = smoothingCoef(mixTime, fs);
    duckAttackCoef = smoothingCoef(duckAttackTime, fs);
    setReleaseCoef();
    echoMakeupGain = dbToGain(echoMakeupDb);
    dryTrimGain = dbToGain(dryTrimDb);

    dryShelfCoef = rm::onePoleCoef(dryShelfHighHz, fs);
    dryShelfMix = 1.0 - dryShelfLowHz / dryShelfHighHz;
    dryLowpass = rm::matchedLowpass(dryLowpassHz, dryLowpassQ, fs);
    dryAllpass = 1.0;
    if (matching)
    {
        const rm::DryFit fit = rm::fitDryLowpass(dryLowpassHz, dryLowpassQ, fs, matcher);
        dryLowpass = fit.coef;
        dryAllpass = fit.allpass;
    }
}

void OutputStage::reset()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        dryShelfState[ch] = 0.0;
        dryLowpassS1[ch] = 0.0;
        dryLowpassS2[ch] = 0.0;
        dryAllpassState[ch] = 0.0;
    }
    for (Smoothed* s : {&echoGain, &outputGain, &wetOnly, &echoPan, &reverbPan, &power, &mix, &duckAmount})
        s->snap();
    envelope = 0.0;
}

void OutputStage::setDuckRelease(double ms)
{
    if (ms == duckReleaseMs)
        return;
    duckReleaseMs = ms;
    setReleaseCoef();
}

void OutputStage::setReleaseCoef()
{
    duckReleaseCoef = 1.0 - std::exp(-1000.0 / (sampleRate * duckReleaseMs));
}

void OutputStage::step()
{
    for (Smoothed* s : {&echoGain, &outputGain, &wetOnly, &echoPan, &reverbPan})
        s->follow(paramSmoothCoef);
    power.glide(powerRampStep);
    mix.smoothAndSnap(mixCoef, 1e-9);
    duckAmount.smoothAndSnap(paramSmoothCoef, 1e-9);
}

double OutputStage::duckGain(const double* x)
{
    if (duckAmount.current <= 0.0)
    {
        envelope = 0.0;
        return 1.0;
    }
    double peak = 0.0;
    for (int c = 0; c < numInputs; ++c)
        peak = std::max(peak, std::fabs(x[c]));
    envelope += (peak > envelope ? duckAttackCoef : duckReleaseCoef) * (peak - envelope);
    // The ducker starts at -40 dBFS and takes 0.8 dB per dB above it, 24 dB at most.
    const double level = 20.0 * std::log10(envelope + 1e-12) + 40.0;
    if (level <= 0.0)
        return 1.0;
    return dbToGain(-duckAmount.current * std::min(0.8 * level, 24.0));
}

void OutputStage::process(double echo, double reverb, double duck, double inputGain, const double* x,
                          double* y)
{
    echo *= echoMakeupGain * echoGain.current;
    if (duck != 1.0)
    {
        echo *= duck;
        reverb *= duck;
    }
    const double m = mix.current;
    const double dryWeight = std::min(2.0 * (1.0 - m), 1.0);
    const double wetWeight = std::min(2.0 * m, 1.0);
    const double p = power.current;
    const double out = outputGain.current;
    const bool allpassOn = dryAllpass < 1.0;

    for (int ch = 0; ch < numOutputs; ++ch)
    {
        const double in = x[ch == 0 ? 0 : std::min(ch, numInputs - 1)];
        double d = inputGain * in;
        dryShelfState[ch] += dryShelfCoef * (d - dryShelfState[ch]);
        d -= dryShelfMix * dryShelfState[ch];

        double v = dryLowpass.b0 * d + dryLowpassS1[ch];
        dryLowpassS1[ch] = dryLowpass.b1 * d - dryLowpass.a1 * v + dryLowpassS2[ch];
        dryLowpassS2[ch] = dryLowpass.b2 * d - dryLowpass.a2 * v;
        if (allpassOn)
        {
            const double z = dryAllpass * v + dryAllpassState[ch];
            dryAllpassState[ch] = v - dryAllpass * z;
            v = z;
        }
        const double dry = dryTrimGain * v * (1.0 - wetOnly.current);

        double e = echo;
        double r = reverb;
        if (numOutputs == 2)
        {
            // Linear balance: the centre sends each side the signal once, an extreme one side twice.
            const double echoSide = ch == 0 ? 1.0 - echoPan.current : echoPan.current;
            const double reverbSide = ch == 0 ? 1.0 - reverbPan.current : reverbPan.current;
            e = 2.0 * echo * echoSide;
            r = 2.0 * reverb * reverbSide;
        }
        const double w = wetWeight * (e + r) + dryWeight * dry;
        y[ch] = p == 0.0 ? in : (1.0 - p) * in + p * out * w;
    }
}

} // namespace te1
