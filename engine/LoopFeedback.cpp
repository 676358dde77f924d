/*
 * Carries each playback sample back to the record head one sample later, through the cuts, the
 * tone and the loop gain. prepare() sets the coefficients and glide rates the other methods rely
 * on, and reset() then silences the state. The setters mostly move targets, which run() approaches
 * sample by sample. When rest() finds nothing gliding, run() works on a local copy of filters and
 * gains and writes back only what changed; otherwise it goes through step(), feed() and take().
 */
#include "LoopFeedback.h"
#include "Laws.h"
#include "Modes.h"

#include <algorithm>
#include <cmath>

namespace te1
{

double LoopFeedback::toneGainFor(int mode)
{
    return dbToGain(toneDb[kModeHeads[static_cast<std::size_t>(clampMode(mode))]]);
}

void LoopFeedback::prepare(double fs, const rm::Matcher& matcher, bool matching)
{
    sampleRate = fs;
    paramSmoothCoef = smoothingCoef(kParamSmoothTime, fs);
    cutGlideStep = 1.0 / (cutGlideTime * fs);
    rampLength = gainRampLength(fs);

    lowNow = lowCutHz;
    highNow = highCutHz;
    loopHighpass.setCoefficients(rm::rbjHighpass(std::min(lowCutHz, rm::kDirectLimit * fs), cutQ, fs));
    loopLowpass.setCoefficients(rm::rbjLowpass(std::min(highCutHz, rm::kDirectLimit * fs), cutQ, fs));

    feedbackTone.setCoefficients(rm::poleMappedLowpass(toneHz, toneQ, fs));
    // A failed match leaves the section as it was, so the direct design above stays in use.
    if (matching)
        rm::lowpass48(matcher, feedbackTone, toneHz, toneQ);
}

void LoopFeedback::reset(int mode)
{
    loop = 0.0;
    loopHighpass.clear();
    loopLowpass.clear();
    feedbackTone.clear();
    feedbackGain.snap();
    lowWeight.snap();
    highWeight.snap();
    toneGain.jump(toneGainFor(mode));
    modeInEffect = mode;
}

void LoopFeedback::setLowCut(bool on, double hz)
{
    lowWeight.target = on ? 1.0 : 0.0;
    if (on)
        lowCutHz = hz;
}

void LoopFeedback::setHighCut(bool on, double hz)
{
    highWeight.target = on ? 1.0 : 0.0;
    if (on)
        highCutHz = hz;
}

void LoopFeedback::setMode(int mode)
{
    if (mode == modeInEffect)
        return;
    modeInEffect = mode;
    const double target = toneGainFor(mode);
    // Head combinations can share a depth, such as the two at -1.34 dB; a ramp already heading
    // there is then not restarted.
    if (target != toneGain.target)
        toneGain.start(target, rampLength);
}

void LoopFeedback::step()
{
    feedbackGain.follow(paramSmoothCoef);
    toneGain.step();
}

LoopFeedback::Rest LoopFeedback::rest() const
{
    // The gain settled, the tone's depth still and the cuts either off or settled at their corners stay so
    // for the run: then the filters run in registers, without the glides' checks.
    if (!feedbackGain.settled() || toneGain.count > 0)
        return Rest::none;
    // Tested before the corners, because idle cuts do not glide: a corner may still differ from
    // its target here.
    if (cutsIdle())
        return Rest::withoutCuts;
    if (lowWeight.settled() && highWeight.settled() && lowNow == lowCutHz && highNow == highCutHz)
        return Rest::withCuts;
    return Rest::none;
}

template <bool Cuts> LoopFeedback::Settled<Cuts> LoopFeedback::settled() const
{
    Settled<Cuts> s;
    s.tone = feedbackTone;
    s.low = loopHighpass;
    s.high = loopLowpass;
    s.depth = toneGain.current;
    s.gain = feedbackGain.current;
    s.lowShare = lowWeight.current;
    s.highShare = highWeight.current;
    s.fedBack = loop;
    return s;
}

template <bool Cuts> void LoopFeedback::keep(const Settled<Cuts>& s)
{
    // Only filter states and the loop sample return, since coefficients, gains and weights cannot
    // change during a settled run.
    feedbackTone.s1 = s.tone.s1;
    feedbackTone.s2 = s.tone.s2;
    if constexpr (Cuts)
    {
        loopHighpass.s1 = s.low.s1;
        loopHighpass.s2 = s.low.s2;
        loopLowpass.s1 = s.high.s1;
        loopLowpass.s2 = s.high.s2;
    }
    loop = s.fedBack;
}

template <bool Cuts> void LoopFeedback::runSettled(const double* playback, double* fed, int count)
{
    Settled<Cuts> s = settled<Cuts>();
    for (int n = 0; n < count; ++n)
        fed[n] = s.step(playback[n]);
    keep(s);
}

// The template bodies are in this source file, so callers elsewhere link to these instances.
template LoopFeedback::Settled<false> LoopFeedback::settled<false>() const;
template LoopFeedback::Settled<true> LoopFeedback::settled<true>() const;
template void LoopFeedback::keep(const Settled<false>&);
template void LoopFeedback::keep(const Settled<true>&);

void LoopFeedback::run(const double* playback, double* fed, int count)
{
    const Rest r = rest();
    if (r == Rest::withoutCuts)
        return runSettled<false>(playback, fed, count);
    if (r == Rest::withCuts)
        return runSettled<true>(playback, fed, count);
    for (int n = 0; n < count; ++n)
    {
        step();
        // feed() must precede take(), which overwrites the loop sample that feed() sends out.
        fed[n] = feed();
        take(playback[n]);
    }
}

double LoopFeedback::feed()
{
    // The low-pass runs even at depth 1, so its state is current when a ramp begins. Lows pass at
    // full gain and highs approach the depth: -2.12 dB is about 0.783.
    return feedOf(loop, feedbackTone.process(loop), toneGain.current, feedbackGain.current);
}

bool LoopFeedback::cutsIdle() const
{
    // A cut fading out still has a weight above 0, so it counts as in until the fade ends.
    return !(lowWeight.current > 0.0 || lowWeight.target > 0.0 || highWeight.current > 0.0 ||
             highWeight.target > 0.0);
}

void LoopFeedback::take(double p)
{
    loop = cutsIdle() ? p : cut(p);
}

double LoopFeedback::cut(double p)
{
    struct Cut
    {
        Smoothed& weight;
        double& now;
        double target;
        Biquad& filter;
        bool highpass;
    };
    Cut cuts[2] = {{lowWeight, lowNow, lowCutHz, loopHighpass, true},
                   {highWeight, highNow, highCutHz, loopLowpass, false}};
    for (Cut& c : cuts)
    {
        if (c.weight.current == c.weight.target)
            continue;
        // At 48 kHz the step is 1/960, a 20 ms fade. A reversed target continues from the weight
        // reached.
        c.weight.glide(cutGlideStep);
        if (c.weight.current >= 1.0 || c.weight.current <= 0.0)
        {
            c.weight.current = c.weight.target;
            // Cleared once silent, so that the next fade in does not start from old samples.
            if (c.weight.target == 0.0)
                c.filter.clear();
        }
    }
    for (Cut& c : cuts)
    {
        if (c.now == c.target)
            continue;
        c.now += paramSmoothCoef * (c.target - c.now);
        // The approach is exponential, so it is ended within a millionth of the target (0.008 Hz
        // at 8 kHz); rest() needs exact equality, and until then the filter is redesigned every
        // sample.
        if (std::fabs(c.target - c.now) <= 1e-6 * c.target)
            c.now = c.target;
        // Only the filter's corner is limited, to 19845 Hz at 44.1 kHz. Limiting c.now itself
        // would keep it from ever reaching a higher target.
        const double f = std::min(c.now, rm::kDirectLimit * sampleRate);
        c.filter.setCoefficients(c.highpass ? rm::rbjHighpass(f, cutQ, sampleRate)
                                            : rm::rbjLowpass(f, cutQ, sampleRate));
    }
    return throughCuts(p, loopHighpass, loopLowpass, lowWeight.current, highWeight.current);
}

} // namespace te1
