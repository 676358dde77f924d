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

using Engine = te1::RidoZeze;

double unit(float v, double scale)
{
    return juce::jlimit(0.0, 1.0, (double)v / scale);
}

// Samples this loud are a host fault or damage, never music.
float guard(float x)
{
    return std::abs(x) < 10000.0f ? x : 0.0f;
}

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
    auto& e = engine;

    double bpm = 120.0;
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;
    if (!(bpm > 1.0 && bpm < 10000.0))
        bpm = 120.0;
    e.bpm = bpm;
    hostTempo.store((float)bpm);

    e.smoothedParam[Engine::kInputGain].target = Engine::dialLaw(Engine::inputLawDb, live(id::input));
    e.smoothedParam[Engine::kEchoGain].target = Engine::dialLaw(Engine::echoLawDb, live(id::echo));
    e.smoothedParam[Engine::kReverbGain].target = Engine::dialLaw(Engine::reverbLawDb, live(id::reverb));
    e.smoothedParam[Engine::kOutputGain].target = Engine::outputLaw(live(id::output));
    e.smoothedParam[Engine::kFeedbackGain].target =
        Engine::dialLaw(Engine::feedbackLawDb, live(id::feedback));

    const double bassValue = unit(live(id::bass), 10.0);
    if (bassValue != e.bass)
    {
        e.bass = bassValue;
        e.filtersDirty = true;
    }
    const double trebleValue = unit(live(id::treble), 10.0);
    if (trebleValue != e.treble.target)
    {
        e.treble.target = trebleValue;
        e.filtersDirty = true;
    }

    // The transport depends only on these four, so one update after setting them all
    // leaves it as updating after each would.
    e.rateKnob = unit(live(id::rate), 10.0);
    e.noteKnob = unit(live(id::note), 10.0);
    e.syncOn = live(id::sync) >= 0.5f;
    e.updateTransport();

    e.mode = juce::jlimit(0, 11, (int)std::round(live(id::mode)));
    const int ageValue = juce::jlimit(0, 2, (int)std::round(live(id::age)));
    if (ageValue != e.age)
    {
        e.age = ageValue;
        e.filtersDirty = true;
    }

    const bool spliceValue = live(id::splice) >= 0.5f;
    if (spliceValue != e.spliceOn)
    {
        e.spliceOn = spliceValue;
        e.splicePosition = e.tapePosition;
    }

    e.smoothedParam[Engine::kWetOnly].target = live(id::wetonly) >= 0.5f ? 1.0 : 0.0;
    e.smoothedParam[Engine::kEchoIn].target = live(id::echoin) >= 0.5f ? 1.0 : 0.0;
    e.smoothedParam[Engine::kEchoPan].target = juce::jlimit(0.0, 1.0, live(id::echopan) / 200.0 + 0.5);
    e.smoothedParam[Engine::kReverbPan].target = juce::jlimit(0.0, 1.0, live(id::revpan) / 200.0 + 0.5);

    e.wowDepthControl.target = juce::jlimit(0.0, 2.0, live(id::wowdepth) / 100.0);
    e.mix.target = unit(live(id::mix), 100.0);
    e.duckAmount.target = unit(live(id::duck), 100.0);

    e.duckReleaseMs = juce::jlimit(50.0, 1000.0, (double)live(id::duckrel));
    e.duckReleaseCoef = 1.0 - std::exp(-1000.0 / (e.sampleRate * e.duckReleaseMs));

    // Each cut is off at its outer end and keeps its corner, so turning it on again starts without a glide.
    const float lowCut = live(id::lowcut);
    if (lowCut <= 20.002f)
        e.lowCutWeight.target = 0.0;
    else
    {
        e.lowCutHz = juce::jlimit(20.0, 1000.0, (double)lowCut);
        e.lowCutWeight.target = 1.0;
    }
    const float highCut = live(id::highcut);
    if (highCut >= 19998.0f)
        e.highCutWeight.target = 0.0;
    else
    {
        e.highCutHz = juce::jlimit(1000.0, 20000.0, (double)highCut);
        e.highCutWeight.target = 1.0;
    }

    e.smoothedParam[Engine::kPower].target = active ? 1.0 : 0.0;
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
    const auto& power = engine.smoothedParam[Engine::kPower];
    if (bypass != nullptr && bypass->get() && (power.current != 0.0 || power.target != 0.0))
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

    const float* in0 = buffer.getReadPointer(0);
    const float* in1 = buffer.getReadPointer(numInputs - 1);
    float* out0 = buffer.getWritePointer(0);
    float* out1 = buffer.getWritePointer(numOutputs - 1);

    const float inPeak = peakOf(buffer, numInputs);

    engine.prepareBlock();
    double x[2];
    double y[2];
    for (int i = 0; i < numSamples; ++i)
    {
        x[0] = guard(in0[i]);
        x[1] = guard(in1[i]);
        engine.processSample(x, y);
        out0[i] = (float)y[0];
        if (numOutputs > 1)
            out1[i] = (float)y[1];
    }

    const auto& power = engine.smoothedParam[Engine::kPower];
    if (resetPending.load(std::memory_order_acquire) && power.current == 0.0 && power.target == 0.0)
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
