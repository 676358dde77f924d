#include "engine/RidoZeze.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
std::unique_ptr<te1::RidoZeze> engineAt(double fs)
{
    auto e = std::make_unique<te1::RidoZeze>();
    e->bass = 0.8;
    e->treble.target = 0.3;
    e->prepare(fs, 2, 2);
    return e;
}

// The full redesign of a dirty block: age chains, playback low-passes, drive, bass and treble.
void updateFilters(benchmark::State& state)
{
    auto e = engineAt(static_cast<double>(state.range(0)));
    for (auto _ : state)
    {
        e->updateFilters();
        benchmark::DoNotOptimize(e->tone.b0);
    }
}
BENCHMARK(updateFilters)->Arg(48000)->Arg(44100)->Arg(96000);

// Runs on every sample of a treble glide.
void setTrebleShelf(benchmark::State& state)
{
    auto e = engineAt(static_cast<double>(state.range(0)));
    double t = 0.0;
    for (auto _ : state)
    {
        t = t < 1.0 ? t + 1e-3 : 0.0;
        e->treble.current = t;
        e->setTrebleShelf();
        benchmark::DoNotOptimize(e->trebleShelf.b0);
    }
}
BENCHMARK(setTrebleShelf)->Arg(48000)->Arg(44100);

// Runs at most once per sample while the tape speed moves.
void setLoopLowpass(benchmark::State& state)
{
    auto e = engineAt(static_cast<double>(state.range(0)));
    double speed = 1.0;
    for (auto _ : state)
    {
        speed = speed < 2.5 ? speed * 1.003 : 1.0;
        e->speedNow = speed;
        e->setLoopLowpass();
        benchmark::DoNotOptimize(e->playbackTwoPole.b0);
    }
}
BENCHMARK(setLoopLowpass)->Arg(48000)->Arg(44100);

// Preparation, dominated at 44.1 kHz by the dry low-pass fit.
void prepare(benchmark::State& state)
{
    auto e = std::make_unique<te1::RidoZeze>();
    const double fs = static_cast<double>(state.range(0));
    for (auto _ : state)
    {
        e->prepare(fs, 2, 2);
        benchmark::DoNotOptimize(e->dryLowpass.b0);
    }
}
BENCHMARK(prepare)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);
} // namespace
