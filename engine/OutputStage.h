#pragma once

#include "Biquad.h"
#include "FilterDesign.h"
#include "Lanes.h"
#include "Smoothing.h"

#include <array>
#include <cstring>

namespace te1
{

// The mixer after the machine: the ducker that lowers the wet signals under the input, the dry path's
// filters, the echo and reverb pans, the dry/wet mix, the output level, and the power crossfade to the
// untouched input.
class OutputStage
{
public:
    void prepare(double fs, int ins, int outs, const rm::Matcher& matcher, bool matching);
    // Silent filters and ducker, every glide at its target.
    void reset();

    void setEchoGain(double gain) { echoGain.target = gain; }
    void setOutputGain(double gain) { outputGain.target = gain; }
    void setWetOnly(bool on) { wetOnly.target = on ? 1.0 : 0.0; }
    // Balances 0 (left) .. 1 (right).
    void setEchoPan(double pan) { echoPan.target = pan; }
    void setReverbPan(double pan) { reverbPan.target = pan; }
    // 0 dry .. 1 wet; the middle gives both at full level.
    void setMix(double m) { mix.target = m; }
    // Ducking depth 0..1 and release in ms.
    void setDuck(double amount) { duckAmount.target = amount; }
    void setDuckRelease(double ms);
    void setPower(bool on) { power.target = on ? 1.0 : 0.0; }

    // A chunk of frames: the echo, the reverb and the input level's glide per frame, the guarded inputs two
    // to a frame (the second a copy of the first when there is one input) in, two outputs to a frame out
    // (the second unused when there is one output). Count is at most kMaxChunk: long enough to spread the
    // stages' setup per chunk thin, short enough that the engine's chunk stays in the first-level cache.
    static constexpr int kMaxChunk = 128;
    void process(const double* echo, const double* reverb, const double* inputGain, const double (*x)[2],
                 double (*y)[2], int count);

    // Whether the power crossfade rests at the dry input.
    bool resting() const { return power.current == 0.0 && power.target == 0.0; }
    double duckEnvelope() const { return envelope; }
    double mixNow() const { return mix.current; }
    // The power crossfade's step per sample, and how much of the dry path's low end the shelf takes.
    double powerStep() const { return powerRampStep; }
    double dryShelfBlend() const { return dryShelfMix; }
    // The dry low-pass and its phase-correcting allpass coefficient (1: none).
    const rm::Coef& dryLowpassSection() const { return dryLowpass; }
    double dryAllpassCoef() const { return dryAllpass; }

private:
    using Pair = Doubles2;

    // What the glides' values make of a frame, the same for every frame while they rest.
    // The mix and output levels are folded into the dry gain and the sides, which are exact while they
    // sit at 1, as they mostly do.
    struct Weights
    {
        double echoScale;
        double dryGain;
        // The crossfade's input share, and whether it is all input.
        bool dryOnly;
        double keep;
        Pair echoSide;
        Pair reverbSide;
    };
    // The dry path's filters, copied where the compiler can keep them in registers over a chunk.
    struct DryFilters
    {
        double shelfCoef;
        double shelfMix;
        rm::Coef lowpass;
        double allpass;
    };
    // The dry path's states, a lane per output channel.
    struct DryState
    {
        Pair shelf;
        Pair lowpassS1;
        Pair lowpassS2;
        Pair allpass;
    };

public:
    // The frames while every glide rests, what the glides make of a frame and the dry path's filters
    // copied where the compiler keeps them in registers over a run that may interleave other stages'
    // samples: settled() hands them out, keep() takes the states back. Allpass: the dry path's allpass
    // runs (dryAllpassCoef() < 1).
    template <bool Allpass> class Settled
    {
    public:
        // A frame of the echo and the reverb, with the ducker's gain from ducks() and the input level.
        void step(double echo, double reverb, double duck, double inputGain, const double* x, double* y)
        {
            frame<Allpass, false>(w, f, s, echoSend(echo, w.echoScale, duck), reverbSend(reverb, duck),
                                  inputGain, x, y);
        }

        // The step split about the dry low-pass, for a caller that runs its sections beside others' in
        // lanes k and k + 1 (a lane per output channel): its input, then its output v into y, and once a
        // run's echo and reverb are there, the run's frames from what each y holds.
        Pair lowpassInput(double inputGain, const double* x) { return shelved(f, s, inputGain, x); }
        void loadLowpass(SectionLanes& lanes, int k) const
        {
            for (int c = 0; c < 2; ++c)
                lanes.load(k + c, f.lowpass, s.lowpassS1[c], s.lowpassS2[c]);
        }
        void keepLowpass(const SectionLanes& lanes, int k)
        {
            s.lowpassS1 = Pair{lanes.s1[k], lanes.s1[k + 1]};
            s.lowpassS2 = Pair{lanes.s2[k], lanes.s2[k + 1]};
        }
        void lowpassed(const Pair& v, double* y)
        {
            const Pair out = allpassed<Allpass>(f, s, v);
            std::memcpy(y, &out, sizeof out);
        }
        // The reverb comes with its level per frame. Ducks: the ducker's gains from ducks(), else all 1.
        template <bool Ducks>
        void mixLowpassed(const double* echo, const double* reverb, const double* reverbLevel,
                          const double* duck, double (*y)[2], int count) const
        {
            for (int n = 0; n < count; ++n)
            {
                Pair v;
                std::memcpy(&v, y[n], sizeof v);
                // Without ducking the gain is an exact 1, which the compiler leaves out.
                const double g = Ducks ? duck[n] : 1.0;
                sum<false>(w, v, echoSend(echo[n], w.echoScale, g), reverbSend(reverb[n] * reverbLevel[n], g),
                           y[n], y[n]);
            }
        }

    private:
        friend class OutputStage;
        Weights w;
        DryFilters f;
        DryState s;
    };
    bool rests() const { return !gliding(); }
    bool allpass() const { return dryAllpass < 1.0; }
    // Whether ducks() gives gains other than 1.
    bool ducking() const { return !(duckAmount.current <= 0.0); }
    // Settled frames of a chunk take the ducker's gains for its guarded inputs from here first.
    void ducks(const double (*x)[2], double* duck, int count);
    template <bool Allpass> Settled<Allpass> settled() const;
    // Takes the states back after count frames into y, from the inputs x.
    template <bool Allpass>
    void keep(const Settled<Allpass>& r, const double (*x)[2], double (*y)[2], int count);

private:
    // What the echo and the reverb send the balance; the sides double it, which is exact.
    static double echoSend(double echo, double scale, double duck) { return echo * scale * duck; }
    static double reverbSend(double reverb, double duck) { return reverb * duck; }

    // Every glide of the stage, for an OutputStage or a const one.
    template <typename Stage> static auto glidesOf(Stage& o)
    {
        return std::array{&o.echoGain,  &o.outputGain, &o.wetOnly, &o.echoPan,
                          &o.reverbPan, &o.power,      &o.mix,     &o.duckAmount};
    }

    void setReleaseCoef();
    DryFilters dryFilters() const { return {dryShelfCoef, dryShelfMix, dryLowpass, dryAllpass}; }
    bool gliding() const;
    // One sample of every glide.
    void step();
    Weights weights() const;
    // Envelope of the guarded inputs and the gain it asks of the wet signals.
    double duckGain(const double* x);
    // Pans, dry path, mix and the power crossfade of one frame into both outputs; echo and reverb come as
    // what each sends a side of the balance. Without Crossfade the input's share is left out: a resting
    // crossfade is all machine, or all input, which keep() writes over the frames.
    template <bool Allpass, bool Crossfade = true>
    static void frame(const Weights& w, const DryFilters& f, DryState& s, double echo, double reverb,
                      double inputGain, const double* x, double* y)
    {
        Pair v;
        runSection(shelved(f, s, inputGain, x), v, f.lowpass.b0, f.lowpass.b1, f.lowpass.b2, f.lowpass.a1,
                   f.lowpass.a2, s.lowpassS1, s.lowpassS2);
        sum<Crossfade>(w, allpassed<Allpass>(f, s, v), echo, reverb, x, y);
    }
    // The frame's parts: the dry path to its low-pass, the allpass after it, and the sum of the dry path's
    // output v and the wet signals.
    static Pair shelved(const DryFilters& f, DryState& s, double inputGain, const double* x)
    {
        Pair in;
        std::memcpy(&in, x, sizeof in);
        Pair d = inputGain * in;
        onePoleStep(s.shelf, f.shelfCoef, d);
        d -= f.shelfMix * s.shelf;
        return d;
    }
    template <bool Allpass> static Pair allpassed(const DryFilters& f, DryState& s, const Pair& v)
    {
        if (!Allpass)
            return v;
        const Pair z = f.allpass * v + s.allpass;
        s.allpass = v - f.allpass * z;
        return z;
    }
    template <bool Crossfade>
    static void sum(const Weights& w, const Pair& v, double echo, double reverb, const double* x, double* y)
    {
        const Pair dry = w.dryGain * v;
        const Pair e = echo * w.echoSide;
        const Pair r = reverb * w.reverbSide;
        const Pair mixed = (e + r) + dry;
        if (Crossfade)
        {
            Pair in;
            std::memcpy(&in, x, sizeof in);
            const Pair out = unfused(w.keep * in) + mixed;
            std::memcpy(y, &out, sizeof out);
        }
        else
            std::memcpy(y, &mixed, sizeof mixed);
    }
    template <bool Allpass>
    void mixFrames(const double* echo, const double* reverb, const double* inputGain, const double (*x)[2],
                   double (*y)[2], int count);

    static constexpr double dryShelfLowHz = 32.47;
    static constexpr double dryShelfHighHz = 66.28;
    static constexpr double dryLowpassHz = 23520.0;
    static constexpr double dryLowpassQ = 0.506;
    static constexpr double mixTime = 0.03;
    static constexpr double duckAttackTime = 0.005;
    static constexpr double powerRampTime = 0.05;
    static constexpr double echoMakeupDb = -7.87;
    static constexpr double dryTrimDb = 0.026;

    double sampleRate = 48000.0;
    int numInputs = 1;
    int numOutputs = 1;
    double paramSmoothCoef = 0.0;
    double mixCoef = 0.0;
    double powerRampStep = 0.0;
    double duckAttackCoef = 0.0;
    double duckReleaseMs = 250.0;
    double duckReleaseCoef = 0.0;
    double echoMakeupGain = 1.0;
    double dryTrimGain = 1.0;

    Smoothed echoGain{1.0, 1.0};
    Smoothed outputGain{1.0, 1.0};
    Smoothed wetOnly{0.0, 0.0};
    Smoothed echoPan{0.5, 0.5};
    Smoothed reverbPan{0.5, 0.5};
    Smoothed power{1.0, 1.0};
    Smoothed mix{0.5, 0.5};
    Smoothed duckAmount{0.0, 0.0};

    double dryShelfCoef = 0.0;
    double dryShelfMix = 0.0;
    rm::Coef dryLowpass;
    double dryAllpass = 1.0;

    double envelope = 0.0;
    DryState dryState = {};
};

} // namespace te1
