/*
 * Mixes the echo and reverb with the filtered dry input, frame by frame, then crossfades the
 * result against the untouched input. prepare() must run first, since it derives the coefficients
 * from the sample rate; setters then move only targets, or the ducker's release. process() picks
 * the variant with or without the dry allpass, and mixFrames() takes a short path while the glides
 * rest or advances them per sample. The ducker's envelope and the dry filters' states carry over
 * from chunk to chunk.
 */
#include "OutputStage.h"
#include "Biquad.h"
#include "Laws.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace te1
{

void OutputStage::prepare(double fs, int ins, int outs, const rm::Matcher& matcher, bool matching)
{
    sampleRate = fs;
    numInputs = ins;
    numOutputs = outs;
    paramSmoothCoef = smoothingCoef(kParamSmoothTime, fs);
    // A linear ramp: at 48 kHz, 0.05 s is 2400 samples, so each step is 1/2400. The floor of 1
    // keeps the step from exceeding the whole range.
    powerRampStep = 1.0 / std::max(powerRampTime * fs, 1.0);
    mixCoef = smoothingCoef(mixTime, fs);
    duckAttackCoef = smoothingCoef(duckAttackTime, fs);
    setReleaseCoef();
    echoMakeupGain = dbToGain(echoMakeupDb);
    dryTrimGain = dbToGain(dryTrimDb);

    dryShelfCoef = rm::onePoleCoef(dryShelfHighHz, fs);
    // 1 - 32.47 / 66.28 is about 0.51, the share of the one-pole's output that shelved() subtracts
    // from the dry signal.
    dryShelfMix = 1.0 - dryShelfLowHz / dryShelfHighHz;
    dryLowpass = rm::matchedLowpass(dryLowpassHz, dryLowpassQ, fs);
    dryAllpass = 1.0;
    if (matching)
    {
        const rm::DryFit fit = rm::fitDryLowpass(dryLowpassHz, dryLowpassQ, fs, matcher);
        // The low-pass and allpass come from one fit and replace the defaults together; an allpass
        // below 1 makes process() choose the allpass variant.
        dryLowpass = fit.coef;
        dryAllpass = fit.allpass;
    }
}

void OutputStage::reset()
{
    dryState = DryState{};
    for (Smoothed* s : glidesOf(*this))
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
    // At 48 kHz and 250 ms the exponent is -1/12000, giving about 0.0000833 per sample. It depends
    // on the rate too, so prepare() calls this after storing sampleRate.
    duckReleaseCoef = 1.0 - std::exp(-1000.0 / (sampleRate * duckReleaseMs));
}

bool OutputStage::gliding() const
{
    for (const Smoothed* s : glidesOf(*this))
        if (!s->settled())
            return true;
    return false;
}

void OutputStage::step()
{
    for (Smoothed* s : {&echoGain, &outputGain, &wetOnly, &echoPan, &reverbPan})
        s->follow(paramSmoothCoef);
    power.glide(powerRampStep);
    mix.smoothAndSnap(mixCoef, 1e-9);
    duckAmount.smoothAndSnap(paramSmoothCoef, 1e-9);
}

OutputStage::Weights OutputStage::weights() const
{
    Weights w;
    w.echoScale = echoMakeupGain * echoGain.current;
    const double m = mix.current;
    // Both weights cap at 1: a mix of 0.25 gives dry 1 and wet 0.5, and 0.5 gives both 1.
    const double dryWeight = std::min(2.0 * (1.0 - m), 1.0);
    const double wetWeight = std::min(2.0 * m, 1.0);
    const double p = power.current;
    // An exact comparison, so the plain copy of the input takes over only once the ramp has fully
    // reached 0.
    w.dryOnly = p == 0.0;
    w.keep = 1.0 - p;
    const double level = p * outputGain.current;
    w.dryGain = dryTrimGain * (1.0 - wetOnly.current) * dryWeight * level;
    const double wet = wetWeight * level;
    if (numOutputs == 2)
    {
        // Linear balance: the centre sends each side the signal once, an extreme one side twice.
        w.echoSide = wet * (2.0 * Pair{1.0 - echoPan.current, echoPan.current});
        w.reverbSide = wet * (2.0 * Pair{1.0 - reverbPan.current, reverbPan.current});
    }
    else
    {
        // One output takes each signal as it is.
        w.echoSide = Pair{wet, wet};
        w.reverbSide = w.echoSide;
    }
    return w;
}

double OutputStage::duckGain(const double* x)
{
    if (!ducking())
    {
        // Cleared while off, so that ducking starts from silence when it is turned on again.
        envelope = 0.0;
        return 1.0;
    }
    double peak = 0.0;
    // The louder input drives one gain, so both channels duck alike.
    for (int c = 0; c < numInputs; ++c)
        peak = std::max(peak, std::fabs(x[c]));
    envelope += (peak > envelope ? duckAttackCoef : duckReleaseCoef) * (peak - envelope);
    // The ducker starts at -40 dBFS and takes 0.8 dB per dB above it, 24 dB at most; log10 need not be
    // asked below 0.0099, which lies 0.09 dB under the threshold, far beyond log10's rounding.
    if (envelope < 0.0099)
        return 1.0;
    // An envelope of 0.1 is -20 dB, 20 above the threshold, which asks for 16 dB; at a depth of
    // 0.5 the cut is 8 dB.
    const double level = 20.0 * std::log10(envelope + 1e-12) + 40.0;
    if (level <= 0.0)
        return 1.0;
    return dbToGain(-duckAmount.current * std::min(0.8 * level, 24.0));
}

template <bool Allpass>
void OutputStage::mixFrames(const double* echo, const double* reverb, const double* inputGain,
                            const double (*x)[2], double (*y)[2], int count)
{
    if (rests())
    {
        // Every glide rests until the next block: what they make of a frame holds for the chunk.
        double duck[kMaxChunk];
        ducks(x, duck, count);
        Settled<Allpass> r = settled<Allpass>();
        for (int n = 0; n < count; ++n)
            r.step(echo[n], reverb[n], duck[n], inputGain[n], x[n], y[n]);
        return keep(r, x, y, count);
    }
    const DryFilters f = dryFilters();
    DryState s = dryState;
    for (int n = 0; n < count; ++n)
    {
        // Glides move first, so the ducker and the weights both see this sample's values.
        step();
        const double duck = duckGain(x[n]);
        const Weights w = weights();
        frame<Allpass>(w, f, s, echoSend(echo[n], w.echoScale, duck), reverbSend(reverb[n], duck),
                       inputGain[n], x[n], y[n]);
        // At rest the dry path keeps running, unheard.
        if (w.dryOnly)
            std::memcpy(y[n], x[n], sizeof y[n]);
    }
    dryState = s;
}

void OutputStage::ducks(const double (*x)[2], double* duck, int count)
{
    if (!ducking())
    {
        envelope = 0.0;
        std::fill_n(duck, count, 1.0);
    }
    else
    {
        for (int n = 0; n < count; ++n)
            duck[n] = duckGain(x[n]);
    }
}

template <bool Allpass> OutputStage::Settled<Allpass> OutputStage::settled() const
{
    Settled<Allpass> r;
    r.w = weights();
    r.f = dryFilters();
    r.s = dryState;
    return r;
}

template <bool Allpass>
void OutputStage::keep(const Settled<Allpass>& r, const double (*x)[2], double (*y)[2], int count)
{
    // settled() handed out a copy, so without this the next chunk would start from stale filter
    // states.
    dryState = r.s;
    // Settled frames leave out the input's share, so a full bypass is restored here; x must still
    // hold the inputs and not overlap y.
    if (r.w.dryOnly)
        std::memcpy(y, x, static_cast<std::size_t>(count) * sizeof *y);
}

// The template bodies live in this source file, so these instantiations let other sources link
// against them.
template OutputStage::Settled<false> OutputStage::settled<false>() const;
template OutputStage::Settled<true> OutputStage::settled<true>() const;
template void OutputStage::keep(const Settled<false>&, const double (*)[2], double (*)[2], int);
template void OutputStage::keep(const Settled<true>&, const double (*)[2], double (*)[2], int);

void OutputStage::process(const double* echo, const double* reverb, const double* inputGain,
                          const double (*x)[2], double (*y)[2], int count)
{
    if (allpass())
        mixFrames<true>(echo, reverb, inputGain, x, y, count);
    else
        mixFrames<false>(echo, reverb, inputGain, x, y, count);
}

} // namespace te1
