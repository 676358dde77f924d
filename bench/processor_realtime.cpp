// Realtime factor of the whole processor: seconds of audio rendered per second of one core.
#include "plugin/processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Takes the value in the parameter's own units and normalises it, because the host call expects
// 0..1. The id must exist in the tree.
void setReal(RidoZezeProcessor& p, const char* id, float value)
{
    auto* parameter = p.tree.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void processorRealtime(benchmark::State& state)
{
    const int mode = (int)state.range(0);
    const double fs = (double)state.range(1);
    const int block = (int)state.range(2);
    const int channels = (int)state.range(3);

    RidoZezeProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(channels));
    layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(channels));
    p.setBusesLayout(layout);
    setReal(p, "mode", (float)mode);
    setReal(p, "feedback", 5.0f);
    setReal(p, "reverb", 5.0f);
    // prepareToPlay does not itself update the rate and block size that the base class reports, so
    // they are set first.
    p.setRateAndBufferSizeDetails(fs, block);
    p.prepareToPlay(fs, block);

    juce::AudioBuffer<float> buffer(channels, block);
    juce::Random random(1);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // processBlock overwrites the buffer, so each pass needs new noise, and filling it stays
        // out of the timing.
        state.PauseTiming();
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample(ch, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        state.ResumeTiming();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    // An iteration-invariant rate multiplies by the iteration count itself, so this is one block's
    // audio: 512 frames at 48000 Hz give 10.67 ms.
    state.counters["realtime"] =
        benchmark::Counter((double)block / fs, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_sample"] = benchmark::Counter(
        (double)block, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}
} // namespace

BENCHMARK(processorRealtime)
    ->ArgNames({"mode", "fs", "block", "ch"})
    ->ArgsProduct({{0, 3, 10}, {44100, 48000, 96000}, {32, 512, 4096}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // JUCE has to stay initialised while the benchmarks create and destroy processors, so it is
    // set up here before they run.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
