/*
 * Plays timed parameter changes into the processor block by block. prepare turns the events into
 * lanes with frame positions and must run before beforeBlock, which then expects blocks in rising
 * order: it marks lanes as done and does not reset them.
 */
#include "tools/render/Automation.h"

#include "tools/render/Settings.h"

#include "plugin/processor/ValueText.h"

std::optional<juce::String> Automation::prepare(RidoZezeProcessor& processor,
                                                const std::vector<AutomationEvent>& events, double sampleRate)
{
    lanes.clear();
    for (const auto& event : events)
    {
        const auto* r = findRowAnyCase(event.id);
        if (r == nullptr)
            return unknownParameter(event.id);
        Lane lane;
        lane.parameter = &processor.parameter(r->param);
        if (auto error = valueFromText(*r, event.value, lane.target))
            return error;
        lane.from = (juce::int64)std::floor(event.start * sampleRate);
        lane.to = (juce::int64)std::floor(event.end * sampleRate);
        lane.ramp = event.ramp;
        lanes.push_back(lane);
    }
    // Those that meet in one block take effect in the order of their moments, as typed within one.
    std::stable_sort(lanes.begin(), lanes.end(),
                     [](const Lane& a, const Lane& b) { return a.from < b.from; });
    return std::nullopt;
}

void Automation::beforeBlock(juce::int64 start, int length)
{
    for (auto& lane : lanes)
    {
        if (lane.done || lane.from >= start + length)
            continue;
        auto& p = *lane.parameter;
        if (!lane.ramp || start >= lane.to)
        {
            setParameter(p, lane.target);
            lane.done = true;
            continue;
        }
        // Taken when the ramp first acts, after earlier lanes of the same block, so a ramp
        // continues from where a step just left the parameter.
        if (!lane.origin)
            lane.origin = p.convertFrom0to1(p.getValue());
        // From 1000 to 2000, a block starting at 1500 is halfway: 2 towards 6 sends 4. A ramp
        // beginning inside the block is clamped to 0 and sends its origin.
        const double along =
            juce::jlimit(0.0, 1.0, (double)(start - lane.from) / (double)(lane.to - lane.from));
        setParameter(p, (float)(*lane.origin + (lane.target - *lane.origin) * along));
    }
}
