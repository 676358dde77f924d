// The soak: long runaway feedback on a worn transport while the controls drift, rendered as
// fast as the machine allows through the hosted bundle.
#include "tools/validate/Soak.h"

#include "tools/validate/Measure.h"
#include "tools/validate/Rendering.h"

#include <fstream>
#include <iostream>

namespace
{
// The resident memory of this process in kilobytes.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

// The saturation holds the tape at 0.2; bass, treble, make-up and pan gains can lift the heard
// echo and the springs by about 25 dB over that, the dry path adds the input. 8 is a ceiling
// no healthy run reaches and any growing one passes.
constexpr float kCeiling = 8.0f;

// Controls that drift over minutes, each between two ends, in real units.
struct Drift
{
    const char* id;
    float low, high, periodSeconds;
};
const Drift kDrifts[] = {
    {"rate", 0.0f, 10.0f, 173.0f},          {"bass", 0.0f, 10.0f, 241.0f},
    {"treble", 0.0f, 10.0f, 199.0f},        {"echopan", -100.0f, 100.0f, 97.0f},
    {"revpan", -100.0f, 100.0f, 131.0f},    {"lowcut", 20.0f, 1000.0f, 307.0f},
    {"highcut", 1000.0f, 20000.0f, 263.0f}, {"age", 0.0f, 2.0f, 601.0f},
    {"duck", 0.0f, 100.0f, 421.0f},
};
} // namespace

int soak(Host& host, AudioThread& audio, const ParameterMap& parameters, double minutes)
{
    const double rate = 48000.0;
    const int block = 512;
    auto instance = host.create(rate, block);
    if (instance == nullptr)
    {
        std::cout << "FAIL soak: no instance" << std::endl;
        return 1;
    }
    Settings{{{"mode", 10.0f}, {"feedback", 10.0f}, {"wowdepth", 200.0f}, {"reverb", 5.0f}}}.apply(parameters,
                                                                                                   *instance);
    prepare(*instance, rate, block);

    const Options options;
    Context context{host, audio, parameters, options};
    // Ten seconds of audio per round: a phrase of bursts, then the loop on its own.
    const double roundSeconds = 10.0;
    const auto phrase = measure::burstThenSilence(2, rate, 0.5, roundSeconds, 7);
    const int rounds = juce::jmax(1, (int)std::ceil(minutes * 60.0 / roundSeconds));
    long memoryAfterFirstMinute = -1;
    float peak = 0.0f;
    double seconds = 0.0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (int round = 0; round < rounds; ++round)
    {
        auto buffer = phrase;
        const auto audit =
            render(context, *instance, buffer, fixedBlocks(block),
                   [&](int done)
                   {
                       // Every 16 blocks is slow enough for a drift and keeps the host's traffic low.
                       if (done % (16 * block) != 0)
                           return;
                       const double t = seconds + done / rate;
                       for (const auto& d : kDrifts)
                       {
                           const double phase =
                               0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * t / d.periodSeconds);
                           parameters.set(*instance, d.id, d.low + (float)phase * (d.high - d.low));
                       }
                   });
        seconds += roundSeconds;
        if (audit.isNotEmpty())
        {
            std::cout << "FAIL soak at " << seconds << " s: " << audit << std::endl;
            return 1;
        }
        if (auto bad = measure::firstBadSample(buffer, kCeiling))
        {
            std::cout << "FAIL soak at " << seconds << " s: " << *bad << std::endl;
            return 1;
        }
        peak = juce::jmax(peak, measure::peak(buffer, 0, buffer.getNumSamples()));
        if (memoryAfterFirstMinute < 0 && seconds >= 60.0)
            memoryAfterFirstMinute = residentKb();
    }
    const long memoryGrowth = memoryAfterFirstMinute < 0 ? 0 : residentKb() - memoryAfterFirstMinute;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto summary = juce::String(seconds / 60.0, 1) + " min of audio in " + juce::String(wall, 1) +
                         " s, peak " + juce::String(measure::toDb(peak), 1) + " dBFS, memory growth " +
                         juce::String(memoryGrowth) + " kB after the first minute";
    // Allocators keep some slack; steady growth beyond it is a leak.
    if (memoryGrowth > 2048)
    {
        std::cout << "FAIL soak: " << summary << std::endl;
        return 1;
    }
    std::cout << "PASS soak: " << summary << std::endl;
    return 0;
}
