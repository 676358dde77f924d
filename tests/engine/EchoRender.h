#pragma once

#include "engine/RidoZeze.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Engine set-ups for the echo path tests, written into the fields the processor's push would write.
struct EchoSetup
{
    double fs = 48000.0;
    int ins = 1;
    int outs = 1;
    int mode = 0;
    double rate = 5.0; // knob 0..10
    int age = 0;
    double feedback = 0.0; // linear loop gain
    double echoIn = 1.0;
    double reverb = 1.0; // linear reverb level
    double mix = 1.0;
    double wetOnly = 0.0;
    double echoPan = 0.5;
    double reverbPan = 0.5;
    double duck = 0.0;
    double wowDepth = 0.0; // steady tape unless a test wants the wobble
    double lowCutHz = 0.0; // 0: off
    double highCutHz = 0.0;
    // Start with the tape already at its target speed instead of gliding up from the slowest speed.
    bool settled = true;
    // Keep the splice's level dip and timing bump out of the first seconds (at rate 5 the heads meet the
    // splice after about 7.5 s instead of during the first 1.2 s).
    bool spliceAway = true;
};

inline std::unique_ptr<te1::RidoZeze> echoEngine(const EchoSetup& s)
{
    using E = te1::RidoZeze;
    auto e = std::make_unique<E>();
    e->rateKnob = s.rate / 10.0;
    e->mode = s.mode;
    e->age = s.age;
    e->smoothedParam[E::kFeedbackGain].target = s.feedback;
    e->smoothedParam[E::kEchoIn].target = s.echoIn;
    e->smoothedParam[E::kReverbGain].target = s.reverb;
    e->smoothedParam[E::kWetOnly].target = s.wetOnly;
    e->smoothedParam[E::kEchoPan].target = s.echoPan;
    e->smoothedParam[E::kReverbPan].target = s.reverbPan;
    e->mix.target = s.mix;
    e->duckAmount.target = s.duck;
    e->wowDepthControl.target = s.wowDepth;
    if (s.lowCutHz > 0.0)
    {
        e->lowCutHz = s.lowCutHz;
        e->lowCutWeight.target = 1.0;
    }
    if (s.highCutHz > 0.0)
    {
        e->highCutHz = s.highCutHz;
        e->highCutWeight.target = 1.0;
    }
    e->prepare(s.fs, s.ins, s.outs);
    if (s.settled)
    {
        e->speedBlendA = e->speedFactor;
        e->speedBlendB = e->speedFactor;
        e->speedNow = e->speedFactor;
    }
    if (s.spliceAway)
        e->splicePosition = 10.0;
    return e;
}

// Runs frames samples the way the processor does: block preparation every 512 samples, then each sample.
// in holds numInputs interleaved channels (missing frames are silence); the result numOutputs channels.
inline std::vector<double> render(te1::RidoZeze& e, const std::vector<double>& in, std::size_t frames)
{
    const std::size_t ins = static_cast<std::size_t>(e.numInputs);
    const std::size_t outs = static_cast<std::size_t>(e.numOutputs);
    std::vector<double> out(frames * outs);
    double x[2] = {0.0, 0.0};
    for (std::size_t n = 0; n < frames; ++n)
    {
        if (n % 512 == 0)
            e.prepareBlock();
        for (std::size_t c = 0; c < ins; ++c)
            x[c] = n * ins + c < in.size() ? in[n * ins + c] : 0.0;
        e.processSample(x, &out[n * outs]);
    }
    return out;
}

inline std::vector<double> impulse(double amplitude = 0.5)
{
    return {amplitude};
}

inline double peakOf(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    double p = 0.0;
    for (std::size_t n = from; n < std::min(to, v.size()); ++n)
        p = std::max(p, std::fabs(v[n]));
    return p;
}

inline double energyOf(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t n = from; n < std::min(to, v.size()); ++n)
        sum += v[n] * v[n];
    return sum;
}

inline std::size_t argPeak(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t n = from; n < std::min(to, v.size()); ++n)
        if (std::fabs(v[n]) > std::fabs(v[best]))
            best = n;
    return best;
}
