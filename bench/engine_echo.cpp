/*
 * Times the engine on 512-frame stereo blocks at 48 kHz in mode 10, with the antialias setting off
 * and on. One engine serves a whole run, so its state carries over between blocks while the noise
 * stays the same. The settings are passed again before each process call, so their cost counts
 * too.
 */
#include "engine/RidoZeze.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

void EchoMode10Stereo48k(benchmark::State& state)
{
#if defined(__x86_64__)
    // The processor flushes denormals for every block.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    auto e = std::make_unique<te1::RidoZeze>();
    te1::EngineSettings settings;
    settings.mode = 10;
    settings.reverb = 5.0;
    settings.feedback = 6.0;
    settings.antialias = state.range(0) != 0;
    e->set(settings);
    e->prepare(kRate, 2, 2);

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
    std::vector<float> source(2 * kBlock);
    for (float& v : source)
        v = dist(rng);
    std::vector<float> buffer(2 * kBlock);
    // The channels lie back to back in one buffer, and process writes its output over its input.
    float* channels[2] = {buffer.data(), buffer.data() + kBlock};
    for (auto _ : state)
    {
        // Fresh input every block, as a host would hand it over.
        std::copy(source.begin(), source.end(), buffer.begin());
        e->set(settings);
        e->process(channels, channels, kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * kBlock / kRate;
    // The rate divides audio seconds by elapsed time, so 2 means twice as fast as realtime.
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

} // namespace

// Off and on: run with --benchmark_enable_random_interleaving=true so that the two share the load.
BENCHMARK(EchoMode10Stereo48k)->ArgName("antialias")->Arg(0)->Arg(1);
