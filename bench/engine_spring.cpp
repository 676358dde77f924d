/*
 * Times two ways of running the spring reverb over the same noise: one call per sample and one
 * call per block. Both pass their step to one template that owns the spring, so preparation, input
 * and counters are equal and the two ns/sample figures can be compared directly.
 */
#include "engine/Spring.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

constexpr int kBlock = 512;

std::vector<double> noiseBlock()
{
    // The fixed seed gives both benchmarks the same block.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    std::vector<double> v(kBlock);
    for (double& x : v)
        x = dist(rng);
    return v;
}

// Step renders one block of in and returns a sum of it, so that nothing is optimised away.
template <typename Step> void springAt48k(benchmark::State& state, Step step)
{
    te1::Spring spring;
    spring.prepare(48000.0, 1);
    const std::vector<double> in = noiseBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(step(spring, in));
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void SpringReference(benchmark::State& state)
{
    springAt48k(state,
                [](te1::Spring& spring, const std::vector<double>& in)
                {
                    double sum = 0.0;
                    for (double x : in)
                        sum += spring.processReference(x);
                    return sum;
                });
}

void SpringVectorised(benchmark::State& state)
{
    // Allocated once, outside the timed loop, and lent to the step by reference.
    std::vector<double> out(kBlock);
    springAt48k(state,
                [&out](te1::Spring& spring, const std::vector<double>& in)
                {
                    spring.process(in.data(), out.data(), kBlock);
                    // The sum is timed too, as it is in the reference, so neither side gains from
                    // it.
                    double sum = 0.0;
                    for (double y : out)
                        sum += y;
                    return sum;
                });
}

} // namespace

BENCHMARK(SpringReference);
BENCHMARK(SpringVectorised);
