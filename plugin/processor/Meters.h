#pragma once

#include <atomic>

// What the audio thread measures for the panel: the peaks since the panel last took them, a count of
// clipped blocks and the tempo the heads follow. Every member is lock-free, for any thread.
class Meters
{
public:
    struct Peaks
    {
        float input = 0.0f, output = 0.0f;
    };

    Meters();

    // One block's peaks; an output over full scale counts as a clip, a NaN leaves its peak as it was.
    void record(float inputPeakOfBlock, float outputPeakOfBlock);
    void setTempo(float bpm) { tempoInUse.store(bpm); }

    // The highest peaks since the last call, which starts the next measurement from silence.
    Peaks takePeaks();
    int clips() const { return clipCount.load(); }
    float tempo() const { return tempoInUse.load(); }

private:
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<int> clipCount{0};
    std::atomic<float> tempoInUse;
};
