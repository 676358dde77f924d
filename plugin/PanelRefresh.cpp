/*
 * Works out what the panel shows: head delay times, their text, whether the preset was changed,
 * and meter levels. It reads the processor's live values and host tempo and writes nothing back.
 * Head times follow either the rate knob or the note table, depending on sync.
 */
#include "plugin/PanelRefresh.h"

namespace
{
using Engine = te1::RidoZeze;

// A live value in real units; a value that is not finite reads as the parameter's default.
double liveValue(const RidoZezeProcessor& proc, const char* id)
{
    for (size_t i = 0; i < RidoZezeProcessor::kIds.size(); ++i)
        if (std::strcmp(RidoZezeProcessor::kIds[i], id) == 0 && proc.liveValues[i] != nullptr)
        {
            const float v = proc.liveValues[i]->load();
            return std::isfinite(v) ? v : proc.defaults[i];
        }
    return 0.0;
}
} // namespace

std::array<double, 3> headTimes(double rate, double note, bool sync, double hostTempo)
{
    std::array<double, 3> t{};
    if (!sync)
    {
        const double a = juce::jlimit(0.0, 1.0, rate / 10.0) * 10.0;
        // Capped at 9 so that i + 1 stays in the table. A rate of 2.5 lies halfway between entries
        // 2 and 3; a rate of 10 gives i = 9 and a fraction of 1, which is entry 10 exactly.
        const int i = std::min(static_cast<int>(a), 9);
        const double speed = Engine::speedLaw[i] + (Engine::speedLaw[i + 1] - Engine::speedLaw[i]) * (a - i);
        for (size_t k = 0; k < 3; ++k)
            t[k] = Engine::baseDelay * Engine::headRatio[k] / speed;
        return t;
    }
    const double v = note > 0.0 ? std::min(note / 10.0, 1.0) : 0.0;
    // The small addition keeps a product that lands just under a whole number in its own row; note
    // 4 gives v = 0.4 and row 4.
    const auto row = static_cast<size_t>(juce::jlimit(0, 10, static_cast<int>(std::floor(v * 10.0 + 1e-6))));
    // Seconds per beat: 120 BPM gives 0.5, which is also the fallback for an unusable tempo.
    const double beat = hostTempo > 1.0 && hostTempo < 10000.0 ? 60.0 / hostTempo : 0.5;
    for (size_t k = 0; k < 3; ++k)
    {
        const double nominal = Engine::baseDelay * Engine::headRatio[k];
        // Synced times stay within what the speed table can reach: its last entry sets the
        // shortest delay, its first the longest.
        t[k] = juce::jlimit(nominal / Engine::speedLaw[10], nominal / Engine::speedLaw[0],
                            Engine::noteTable[row][k] * beat);
    }
    return t;
}

std::array<double, 3> headTimes(const RidoZezeProcessor& proc)
{
    return headTimes(liveValue(proc, "rate"), liveValue(proc, "note"), liveValue(proc, "sync") >= 0.5,
                     proc.hostTempo.load());
}

juce::String headTimeText(double ms)
{
    if (ms >= 1000.0)
        return juce::String(ms / 1000.0, 2) + " s";
    return juce::String(juce::roundToInt(ms)) + " ms";
}

bool presetModified(const RidoZezeProcessor& proc)
{
    const int index = proc.factoryIndex();
    // With neither a factory preset nor file values there is nothing to compare against.
    if (index < 0 && proc.userValues.empty())
        return false;
    const auto reference = index >= 0 ? te_presets::parseFactory(index) : proc.userValues;
    const bool lock = proc.mixLock();
    for (auto* p : proc.listed)
    {
        // These are the listed parameters that applying a preset leaves alone, so they cannot
        // count as changes.
        if (p == &proc.parameter(Param::wetonly) || (lock && p == &proc.parameter(Param::mix)))
            continue;
        const auto it = reference.find(p->getParameterID());
        // A parameter the preset does not name is expected at its default, as applyValues sets it.
        const float expected = it != reference.end() ? p->convertTo0to1(it->second) : p->getDefaultValue();
        if (std::abs(p->getValue() - expected) > 1e-4f)
            return true;
    }
    return false;
}

float peakToDb(float peak)
{
    // The floor keeps zero away from the logarithm and meets the curve at -120 dB; a peak of 0.5
    // gives about -6 dB.
    return peak <= 1e-6f ? -120.0f : 20.0f * std::log10(peak);
}

void MeterBallistics::update(float peakDb, double nowMs, double dtSeconds)
{
    // Rises at once, but falls no faster than the set rate: dtSeconds scales the largest drop.
    level = std::max(peakDb, level - kFallDbPerSecond * static_cast<float>(dtSeconds));
    // An equal peak renews the hold time. Once that time has passed, the hold drops straight to
    // the current peak.
    if (peakDb >= hold || nowMs > holdUntil)
    {
        hold = peakDb;
        holdUntil = nowMs + kHoldMs;
    }
}
