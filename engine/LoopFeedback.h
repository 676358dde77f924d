#pragma once

#include "Biquad.h"
#include "EngineSettings.h"
#include "FilterDesign.h"
#include "Laws.h"
#include "Smoothing.h"

namespace te1
{

// The path from the playback back to the record head: the loop's low and high cuts, each fading in and
// out and gliding its corner, and the feedback's tone, a low shelf whose depth the mode sets.
class LoopFeedback
{
public:
    void prepare(double fs, const rm::Matcher& matcher, bool matching);
    // Silent filters, every glide at its target, the tone at the mode's.
    void reset(int mode);

    // The loop gain (linear) the feedback glides to.
    void setGain(double gain) { feedbackGain.target = gain; }
    // A cut at hz, or off (its corner kept, so that turning it on again starts without a glide).
    void setLowCut(bool on, double hz);
    void setHighCut(bool on, double hz);
    // The mode from now on: ramps the tone's depth when it changes it.
    void setMode(int mode);

    // A run of samples: what goes to the record head from the loop at each (fed), after which that sample's
    // playback returns to the loop through the cuts.
    void run(const double* playback, double* fed, int count);

    // The filters while every glide rests, copied where the compiler keeps them in registers over a run
    // that may interleave other stages' samples. Cuts: the cuts are in (settled at their corners).
    template <bool Cuts> class Settled
    {
    public:
        // What goes to the record head at this sample, after which its playback p returns to the loop.
        double step(double p)
        {
            const double fed = feedOf(fedBack, tone.process(fedBack), depth, gain);
            pass(p);
            return fed;
        }

        // The step split about the tone's section, for a caller that runs the section beside others: the
        // loop signal the section takes, then the playback's return to the loop, and once the run's loop
        // signals and their tone are there, what they feed the record head (for one sample or for several
        // side by side as vector lanes).
        Biquad& toneSection() { return tone; }
        double toneInput() const { return fedBack; }
        void pass(double p) { fedBack = Cuts ? throughCuts(p, low, high, lowShare, highShare) : p; }
        template <typename T> void feed(const T& signal, const T& toned, T& fed) const
        {
            feedOf(signal, toned, depth, gain, fed);
        }

    private:
        friend class LoopFeedback;
        Biquad tone;
        Biquad low;
        Biquad high;
        double depth;
        double gain;
        double lowShare;
        double highShare;
        double fedBack;
    };
    // Whether the next run may take a Settled form: none while something glides.
    enum class Rest
    {
        none,
        withoutCuts,
        withCuts
    };
    Rest rest() const;
    template <bool Cuts> Settled<Cuts> settled() const;
    template <bool Cuts> void keep(const Settled<Cuts>& s);

    double loopSignal() const { return loop; }
    double gain() const { return feedbackGain.current; }
    double lowCutWeight() const { return lowWeight.current; }
    double lowCutCorner() const { return lowNow; }
    double highCutCorner() const { return highNow; }
    const Biquad& lowCut() const { return loopHighpass; }
    const Biquad& highCut() const { return loopLowpass; }
    // The cuts' fade step per sample, and the tone's depth as a gain.
    double cutStep() const { return cutGlideStep; }
    double toneDepth() const { return toneGain.current; }
    const Biquad& tone() const { return feedbackTone; }

private:
    static double toneGainFor(int mode);
    // The loop signal through the tone at its depth (a gain) and the loop gain.
    static double feedOf(double loop, double low, double depth, double gain)
    {
        double fed;
        feedOf(loop, low, depth, gain, fed);
        return fed;
    }
    template <typename T> static void feedOf(const T& loop, const T& low, double depth, double gain, T& fed)
    {
        fed = (loop + (depth - 1.0) * (loop - low)) * gain;
    }
    // One sample: the gain's glide and the tone's ramp.
    void step();
    double feed();
    // The playback signal p returns to the loop through the cuts.
    void take(double p);
    bool cutsIdle() const;
    template <bool Cuts> void runSettled(const double* playback, double* fed, int count);
    double cut(double p);
    // p through the cuts that are in, each heard with its weight.
    static double throughCuts(double p, Biquad& low, Biquad& high, double lowShare, double highShare)
    {
        if (lowShare > 0.0)
            p += (low.process(p) - p) * lowShare;
        if (highShare > 0.0)
            p += (high.process(p) - p) * highShare;
        return p;
    }

    static constexpr double toneHz = 350.0;
    static constexpr double toneQ = 0.85;
    // The tone's depth per head combination (bit 0 = head 1).
    static constexpr double toneDb[8] = {0.0, 0.0, 0.0, -1.34, 0.0, -1.48, -1.34, -2.12};
    static constexpr double cutQ = 0.7071;
    static constexpr double cutGlideTime = 0.02;

    double sampleRate = 48000.0;
    double paramSmoothCoef = 0.0;
    double cutGlideStep = 0.0;
    int rampLength = 1;

    // The loop starts at the gain of the feedback dial's default.
    static double defaultGain() { return dialLaw(feedbackLawDb, EngineSettings{}.feedback); }
    Smoothed feedbackGain{defaultGain(), defaultGain()};
    Biquad feedbackTone;
    Ramp toneGain{1.0, 1.0, 0.0, 0};
    // The mode the tone was last set for.
    int modeInEffect = 0;

    double lowCutHz = 100.0;
    double highCutHz = 8000.0;
    Smoothed lowWeight{0.0, 0.0};
    Smoothed highWeight{0.0, 0.0};
    double lowNow = 100.0; // gliding corners
    double highNow = 8000.0;
    Biquad loopHighpass;
    Biquad loopLowpass;

    double loop = 0.0;
};

} // namespace te1
