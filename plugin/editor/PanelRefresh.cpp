#include "plugin/editor/PanelRefresh.h"

#include "engine/HeadPlacement.h"

std::array<double, 3> headTimes(double rate, double note, bool sync, double hostTempo)
{
    return te1::placeHeads(rate, note, sync, hostTempo).delay;
}

std::array<double, 3> headTimes(const RidoZezeProcessor& proc)
{
    return headTimes(proc.live(Param::rate), proc.live(Param::note), proc.live(Param::sync) >= 0.5f,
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
    if (index < 0 && proc.userValues.empty())
        return false;
    const auto reference = index >= 0 ? te_presets::parseFactory(index) : proc.userValues;
    const bool lock = proc.mixLock();
    for (auto* p : proc.listed)
    {
        if (p == &proc.parameter(Param::wetonly) || (lock && p == &proc.parameter(Param::mix)))
            continue;
        const auto it = reference.find(p->getParameterID());
        const float expected = it != reference.end() ? p->convertTo0to1(it->second) : p->getDefaultValue();
        if (std::abs(p->getValue() - expected) > 1e-4f)
            return true;
    }
    return false;
}

float peakToDb(float peak)
{
    return peak <= 1e-6f ? -120.0f : 20.0f * std::log10(peak);
}

void MeterBallistics::update(float peakDb, double nowMs, double dtSeconds)
{
    level = std::max(peakDb, level - kFallDbPerSecond * static_cast<float>(dtSeconds));
    if (peakDb >= hold || nowMs > holdUntil)
    {
        hold = peakDb;
        holdUntil = nowMs + kHoldMs;
    }
}
