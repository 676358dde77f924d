#include "engine/Spring.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

constexpr int kBlock = 512;

std::vector<double> noiseBlock()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    std::vector<double> v(kBlock);
    for (double& x : v)
        x = dist(rng);
    return v;
}

template <double (te1::Spring::*Step)(double)> void springAt48k(benchmark::State& state)
{
    te1::Spring spring;
    spring.prepare(48000.0, 1);
    const std::vector<double> in = noiseBlock();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double x : in)
            sum += (spring.*Step)(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void SpringReference(benchmark::State& state)
{
    springAt48k<&te1::Spring::processReference>(state);
}

void SpringVectorised(benchmark::State& state)
{
    springAt48k<&te1::Spring::process>(state);
}

} // namespace

BENCHMARK(SpringReference);
BENCHMARK(SpringVectorised);
