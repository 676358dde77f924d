/*
 * Feeds host audio blocks to the engine and gathers peak levels. Normal and bypassed blocks both
 * go through run, which hands the engine the current parameter values and tempo, processes the
 * buffer in place and folds the peaks into atomics. A bypassed block still reaches the engine,
 * marked inactive. prepareToPlay has to come first, since run leaves blocks alone while numInputs
 * is zero. A reset asked for during bypass may wait in resetPending until a later block.
 */
#include "plugin/PluginProcessor.h"

namespace
{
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
    // A failed exchange reloads current, so the test runs again on the newest value. With 0.5
    // stored and 0.8 offered, a 0.9 stored meanwhile by another thread ends the loop and is kept.
    while (current < value && !stored.compare_exchange_weak(current, value))
    {
    }
}
} // namespace

float RidoZezeProcessor::live(Param p) const
{
    const auto i = engineIndex(p);
    const float v = liveValues[i]->load();
    return std::isfinite(v) ? v : defaults[i];
}

void RidoZezeProcessor::push(bool active)
{
    // Stays in force when the host gives no play head, position or tempo.
    double bpm = 120.0;
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;
    bpm = te1::usableTempo(bpm);
    hostTempo.store((float)bpm);

    const auto on = [this](Param p) { return live(p) >= 0.5f; };
    te1::EngineSettings s;
    s.input = live(Param::input);
    s.rate = live(Param::rate);
    s.note = live(Param::note);
    s.sync = on(Param::sync);
    s.bpm = bpm;
    s.feedback = live(Param::feedback);
    s.echo = live(Param::echo);
    s.reverb = live(Param::reverb);
    s.output = live(Param::output);
    s.bass = live(Param::bass);
    s.treble = live(Param::treble);
    // Choice indices arrive as floats; rounding keeps 2.9999 at 3, where a plain cast would give
    // 2.
    s.mode = (int)std::round(live(Param::mode));
    s.age = (int)std::round(live(Param::age));
    s.splice = on(Param::splice);
    s.wetOnly = on(Param::wetonly);
    s.echoIn = on(Param::echoin);
    s.echoPan = live(Param::echopan);
    s.reverbPan = live(Param::revpan);
    s.wowDepth = live(Param::wowdepth);
    s.mix = live(Param::mix);
    s.duck = live(Param::duck);
    s.duckRelease = live(Param::duckrel);
    s.lowCut = live(Param::lowcut);
    s.highCut = live(Param::highcut);
    s.antialias = on(Param::antialias);
    s.active = active;
    engine.set(s);
}

void RidoZezeProcessor::prepareToPlay(double sampleRate, int)
{
    // Zero channels count as one and more than two count as two.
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

    // Measured before processing, because the outputs overwrite the same buffer.
    const float inPeak = peakOf(buffer, numInputs);

    // In mono, numInputs - 1 is 0, so both pointers name channel 0; the outputs work alike.
    const float* inputs[2] = {buffer.getReadPointer(0), buffer.getReadPointer(numInputs - 1)};
    float* outputs[2] = {buffer.getWritePointer(0), buffer.getWritePointer(numOutputs - 1)};
    engine.process(inputs, outputs, numSamples);

    if (resetPending.load(std::memory_order_acquire) && engine.resting())
    {
        // Cleared before the reset, so a request that arrives during it stays set for a later
        // block.
        resetPending.store(false, std::memory_order_release);
        engine.reset();
    }

    for (int ch = numOutputs; ch < channels; ++ch)
        buffer.clear(ch, 0, numSamples);

    const float outPeak = peakOf(buffer, numOutputs);
    raise(inputPeak, inPeak);
    raise(outputPeak, outPeak);
    // Counts blocks, not samples; a peak of exactly 1.0 does not count.
    if (outPeak > 1.0f)
        clipCount.fetch_add(1);
}
