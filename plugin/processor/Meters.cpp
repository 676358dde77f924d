/*
 * Holds running peaks that recording raises and reading swaps for zero, so a peak is handed over
 * once.
 */
#include "plugin/processor/Meters.h"

#include "engine/EngineSettings.h"

#include <cmath>

namespace
{
void raise(std::atomic<float>& stored, float value)
{
    if (std::isnan(value))
        return;
    auto current = stored.load();
    // A failed exchange reloads current, so the loop ends once the stored peak is at least value.
    while (current < value && !stored.compare_exchange_weak(current, value))
    {
    }
}
} // namespace

Meters::Meters() : tempoInUse(static_cast<float>(te1::kDefaultTempo)) {}

void Meters::record(float inputPeakOfBlock, float outputPeakOfBlock)
{
    raise(inputPeak, inputPeakOfBlock);
    raise(outputPeak, outputPeakOfBlock);
    if (outputPeakOfBlock > 1.0f)
        clipCount.fetch_add(1);
}

Meters::Peaks Meters::takePeaks()
{
    return {inputPeak.exchange(0.0f), outputPeak.exchange(0.0f)};
}
