#include "plugin/PluginProcessor.h"

namespace
{
// Positions in kIds.
namespace id
{
enum : int
{
    input,
    rate,
    note,
    sync,
    feedback,
    echo,
    reverb,
    output,
    bass,
    treble,
    mode,
    age,
    splice,
    wetonly,
    echoin,
    echopan,
    revpan,
    wowdepth,
    mix,
    duck,
    duckrel,
    lowcut,
    highcut
};
} // namespace id

float peakOf(const juce::AudioBuffer<float>& buffer, int channels)
{
    float peak = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        peak = juce::jmax(peak, buffer.getMagnitude(ch, 0, buffer.getNumSamples()));
    return peak;
}

void raise(std::atomic<float>& stored, float value)
{
    if (std::isnan(value))
        return;
    auto current = stored.load();
    while (current < value && !stored.compare_exchange_weak(current, value))
    {
    }
}
} // namespace

float RidoZezeProcessor::live(int index) const
{
    const float v = liveValues[(size_t)index]->load();
    return std::isfinite(v) ? v : defaults[(size_t)index];
}

void RidoZezeProcessor::push(bool active)
{
    double bpm = 120.0;
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;
    bpm = te1::usableTempo(bpm);
    hostTempo.store((float)bpm);

    const auto on = [this](int index) { return live(index) >= 0.5f; };
    te1::EngineSettings s;
    s.input = live(id::input);
    s.rate = live(id::rate);
    s.note = live(id::note);
    s.sync = on(id::sync);
    s.bpm = bpm;
    s.feedback = live(id::feedback);
    s.echo = live(id::echo);
    s.reverb = live(id::reverb);
    s.output = live(id::output);
    s.bass = live(id::bass);
    s.treble = live(id::treble);
    s.mode = (int)std::round(live(id::mode));
    s.age = (int)std::round(live(id::age));
    s.splice = on(id::splice);
    s.wetOnly = on(id::wetonly);
    s.echoIn = on(id::echoin);
    s.echoPan = live(id::echopan);
    s.reverbPan = live(id::revpan);
    s.wowDepth = live(id::wowdepth);
    s.mix = live(id::mix);
    s.duck = live(id::duck);
    s.duckRelease = live(id::duckrel);
    s.lowCut = live(id::lowcut);
    s.highCut = live(id::highcut);
    s.active = active;
    engine.set(s);
}

void RidoZezeProcessor::prepareToPlay(double sampleRate, int)
{
    numInputs = getTotalNumInputChannels() < 2 ? 1 : 2;
    numOutputs = getTotalNumOutputChannels() < 2 ? 1 : 2;
    push(!bypass->get());
    engine.prepare(sampleRate, numInputs, numOutputs);
    if (getLatencySamples() != 0)
        setLatencySamples(0);
}

void RidoZezeProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    run(buffer, !bypass->get());
}

void RidoZezeProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    run(buffer, false);
}

void RidoZezeProcessor::reset()
{
    if (bypass != nullptr && bypass->get() && !engine.resting())
    {
        resetPending.store(true, std::memory_order_release);
        return;
    }
    resetPending.store(false, std::memory_order_release);
    // An engine that was never prepared has nothing to clear.
    if (numInputs > 0)
        engine.reset();
}

void RidoZezeProcessor::run(juce::AudioBuffer<float>& buffer, bool active)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    // Fewer channels than inputs would read past the buffer; such a block is left alone like a short one.
    if (numSamples == 0 || numInputs == 0 || channels < numOutputs || channels < numInputs)
        return;

    push(active);

    const float inPeak = peakOf(buffer, numInputs);

    const float* inputs[2] = {buffer.getReadPointer(0), buffer.getReadPointer(numInputs - 1)};
    float* outputs[2] = {buffer.getWritePointer(0), buffer.getWritePointer(numOutputs - 1)};
    engine.process(inputs, outputs, numSamples);

    if (resetPending.load(std::memory_order_acquire) && engine.resting())
    {
        resetPending.store(false, std::memory_order_release);
        engine.reset();
    }

    for (int ch = numOutputs; ch < channels; ++ch)
        buffer.clear(ch, 0, numSamples);

    const float outPeak = peakOf(buffer, numOutputs);
    raise(inputPeak, inPeak);
    raise(outputPeak, outPeak);
    if (outPeak > 1.0f)
        clipCount.fetch_add(1);
}
