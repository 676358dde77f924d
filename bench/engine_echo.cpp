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

// The processor's per-block work on the engine: block preparation, then each sample read (with the input
// guard), processed and written back in place.
void runBlock(te1::RidoZeze& e, float* const* channels, int n)
{
    e.prepareBlock();
    for (int i = 0; i < n; ++i)
    {
        double x[2];
        double y[2];
        for (int c = 0; c < 2; ++c)
        {
            const float v = channels[c][i];
            x[c] = std::fabs(v) < 10000.0f ? v : 0.0;
        }
        e.processSample(x, y);
        for (int c = 0; c < 2; ++c)
            channels[c][i] = static_cast<float>(y[c]);
    }
}

void EchoMode10Stereo48k(benchmark::State& state)
{
#if defined(__x86_64__)
    // The processor flushes denormals for every block.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    auto e = std::make_unique<te1::RidoZeze>();
    e->mode = 10;
    e->smoothedParam[te1::RidoZeze::kReverbGain].target = 1.0;
    e->smoothedParam[te1::RidoZeze::kFeedbackGain].target =
        te1::RidoZeze::dialLaw(te1::RidoZeze::feedbackLawDb, 6.0);
    e->prepare(kRate, 2, 2);

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
    std::vector<float> source(2 * kBlock);
    for (float& v : source)
        v = dist(rng);
    std::vector<float> buffer(2 * kBlock);
    float* channels[2] = {buffer.data(), buffer.data() + kBlock};
    for (auto _ : state)
    {
        // Fresh input every block, as a host would hand it over.
        std::copy(source.begin(), source.end(), buffer.begin());
        runBlock(*e, channels, kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * kBlock / kRate;
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

} // namespace

BENCHMARK(EchoMode10Stereo48k);
