#pragma once

#include "engine/Laws.h"
#include "engine/RidoZeze.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The engine and the settings it is handed before each block, as the processor hands them.
struct Echo
{
    te1::RidoZeze engine;
    te1::EngineSettings settings;
};

// The dial position at which a law gives `gain` (the laws rise monotonically from silence).
inline double dialFor(const double (&law)[11], double gain)
{
    for (int d = 0; d <= 10; ++d)
        if (te1::dialLaw(law, d) == gain)
            return d;
    double lo = 0.0;
    double hi = 10.0;
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (te1::dialLaw(law, mid) < gain ? lo : hi) = mid;
    }
    return hi;
}

// Engine set-ups for the echo path tests; gains are linear, balances and amounts 0..1.
struct EchoSetup
{
    double fs = 48000.0;
    int ins = 1;
    int outs = 1;
    int mode = 0;
    double rate = 5.0; // knob 0..10
    int age = 0;
    double feedback = 0.0; // linear loop gain
    bool echoIn = true;
    double echo = 1.0;   // linear echo level
    double reverb = 1.0; // linear reverb level
    double mix = 1.0;
    bool wetOnly = false;
    double echoPan = 0.5;
    double reverbPan = 0.5;
    double duck = 0.0;
    double wowDepth = 0.0;  // steady tape unless a test wants the wobble
    double lowCutHz = 20.0; // 20: off
    double highCutHz = 20000.0;
    // Start with the tape already at its target speed instead of gliding up from the slowest speed.
    bool settled = true;
    // Keep the splice's level dip and timing bump out of the first seconds (at rate 5 the heads meet the
    // splice after about 7.5 s instead of during the first 1.2 s).
    bool spliceAway = true;
};

inline te1::EngineSettings settingsFor(const EchoSetup& s)
{
    te1::EngineSettings t;
    t.rate = s.rate;
    t.mode = s.mode;
    t.age = s.age;
    t.feedback = dialFor(te1::feedbackLawDb, s.feedback);
    t.echoIn = s.echoIn;
    t.echo = dialFor(te1::echoLawDb, s.echo);
    t.reverb = dialFor(te1::reverbLawDb, s.reverb);
    t.wetOnly = s.wetOnly;
    t.echoPan = (s.echoPan - 0.5) * 200.0;
    t.reverbPan = (s.reverbPan - 0.5) * 200.0;
    t.mix = 100.0 * s.mix;
    t.duck = 100.0 * s.duck;
    t.wowDepth = 100.0 * s.wowDepth;
    t.lowCut = s.lowCutHz;
    t.highCut = s.highCutHz;
    return t;
}

inline std::unique_ptr<Echo> echoEngine(const EchoSetup& s)
{
    auto e = std::make_unique<Echo>();
    e->settings = settingsFor(s);
    e->engine.set(e->settings);
    e->engine.prepare(s.fs, s.ins, s.outs);
    if (s.settled)
        e->engine.transport().settle();
    if (s.spliceAway)
        e->engine.transport().spliceOf().moveTo(10.0);
    return e;
}

// Runs frames samples the way the processor does: the settings, then a block of up to 512 samples.
// in holds the inputs' interleaved channels (missing frames are silence); the result the outputs'.
inline std::vector<double> render(Echo& e, const std::vector<double>& in, std::size_t frames)
{
    const std::size_t ins = static_cast<std::size_t>(e.engine.inputs());
    const std::size_t outs = static_cast<std::size_t>(e.engine.outputs());
    std::vector<double> out(frames * outs);
    std::vector<double> x[2] = {std::vector<double>(512), std::vector<double>(512)};
    std::vector<double> y[2] = {std::vector<double>(512), std::vector<double>(512)};
    for (std::size_t at = 0; at < frames; at += 512)
    {
        const std::size_t n = std::min<std::size_t>(512, frames - at);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < ins; ++c)
            {
                const std::size_t k = (at + i) * ins + c;
                x[c][i] = k < in.size() ? in[k] : 0.0;
            }
        const double* inputs[2] = {x[0].data(), x[1].data()};
        double* outputs[2] = {y[0].data(), y[1].data()};
        e.engine.set(e.settings);
        e.engine.process(inputs, outputs, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < outs; ++c)
                out[(at + i) * outs + c] = y[c][i];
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
