#include "engine/EchoTone.h"
#include "engine/PlaybackColour.h"
#include "engine/RidoZeze.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
te1::rm::Matcher matcherAt(double fs)
{
    te1::rm::Matcher m;
    m.fs = fs;
    return m;
}

// The full redesign of a dirty block: age chains, playback low-passes, drive, bass and treble.
void updateFilters(benchmark::State& state)
{
    const double fs = static_cast<double>(state.range(0));
    te1::PlaybackColour playback;
    playback.prepare(fs, matcherAt(fs), te1::rm::matchesAt(fs));
    te1::EchoTone tone;
    tone.prepare(fs, matcherAt(fs), te1::rm::matchesAt(fs));
    tone.setBass(0.8);
    tone.setTreble(0.3);
    tone.reset();
    for (auto _ : state)
    {
        playback.design(1, 1.326);
        tone.design();
        benchmark::DoNotOptimize(tone.bassSection().b0);
    }
}
BENCHMARK(updateFilters)->Arg(48000)->Arg(44100)->Arg(96000);

// Runs on every sample of a treble glide.
void trebleGlide(benchmark::State& state)
{
    const double fs = static_cast<double>(state.range(0));
    te1::EchoTone tone;
    tone.prepare(fs, matcherAt(fs), te1::rm::matchesAt(fs));
    bool up = false;
    double sample = 0.0;
    for (auto _ : state)
    {
        up = !up;
        tone.setTreble(up ? 0.9 : 0.1);
        tone.process(&sample, &sample, 1);
        benchmark::DoNotOptimize(tone.trebleSection().b0);
    }
}
BENCHMARK(trebleGlide)->Arg(48000)->Arg(44100);

// Runs at most once per sample while the tape speed moves; here on every sample, with the sample it colours.
void speedLowpass(benchmark::State& state)
{
    const double fs = static_cast<double>(state.range(0));
    te1::PlaybackColour playback;
    playback.prepare(fs, matcherAt(fs), te1::rm::matchesAt(fs));
    playback.design(1, 1.0);
    te1::TapeTransport::Motion motion{};
    motion.speed = 1.0;
    double sample = 0.0;
    for (auto _ : state)
    {
        motion.speed = motion.speed < 2.5 ? motion.speed * 1.003 : 1.0;
        playback.process(&sample, &motion, &sample, 1);
        benchmark::DoNotOptimize(playback.speedTwoPole().b0);
    }
}
BENCHMARK(speedLowpass)->Arg(48000)->Arg(44100);

// Preparation, dominated at 44.1 kHz by the dry low-pass fit.
void prepare(benchmark::State& state)
{
    auto e = std::make_unique<te1::RidoZeze>();
    const double fs = static_cast<double>(state.range(0));
    for (auto _ : state)
    {
        e->prepare(fs, 2, 2);
        benchmark::DoNotOptimize(e->mixer().dryLowpassSection().b0);
    }
}
BENCHMARK(prepare)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);
} // namespace
