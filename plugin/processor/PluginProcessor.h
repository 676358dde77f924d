#pragma once

#include "engine/RidoZeze.h"
#include "plugin/processor/Meters.h"
#include "plugin/processor/Parameters.h"
#include "plugin/processor/PresetLibrary.h"
#include "plugin/processor/Session.h"
#include "plugin/processor/UndoHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The host-facing object: the parameter tree, the engine and the push of the one into the other,
// and the parts the editor works with: the meters, the session, the history and the preset library.
// Real-time entry points never allocate, lock or log.
class RidoZezeProcessor : public juce::AudioProcessor, private juce::AudioProcessorListener
{
public:
    RidoZezeProcessor();
    ~RidoZezeProcessor() override;

    const juce::String getName() const override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    // Every parameter's live value becomes an engine target; also fetches the host tempo.
    void push(bool active);

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // What setStateInformation does; false, with nothing changed, for data that is no state of ours.
    bool restoreState(const void* data, int sizeInBytes);
    // The state as a host's preset carries it: without the parameters that presets leave as they are,
    // and marked so that restoring it leaves them so rather than resetting them.
    void getPresetState(juce::MemoryBlock& destData);

    juce::AudioProcessorValueTreeState tree;

    juce::RangedAudioParameter& parameter(Param p) const { return *parameters[static_cast<size_t>(p)]; }
    // The current value in real units (a choice's index, 0 or 1 for a switch).
    float value(Param p) const;
    // What the engine follows: the live value in real units, the default where it is not finite.
    float live(Param p) const;
    // What A/B and undo act on, and presets choose from: the parameters whose rows are in the history.
    const juce::Array<juce::RangedAudioParameter*>& listed() const { return listedParameters; }

    Meters& meters() { return ownMeters; }
    const Meters& meters() const { return ownMeters; }
    Session& session() { return ownSession; }
    const Session& session() const { return ownSession; }
    UndoHistory& history() { return ownHistory; }
    const UndoHistory& history() const { return ownHistory; }
    PresetLibrary& presets() { return ownPresets; }
    const PresetLibrary& presets() const { return ownPresets; }
    const te1::RidoZeze& engine() const { return dsp; }
    // A reset that waits for the engine to come to rest while bypassed.
    bool resetPending() const { return resetWaiting.load(std::memory_order_acquire); }

private:
    std::array<juce::RangedAudioParameter*, kNumParams> parameters{};
    juce::Array<juce::RangedAudioParameter*> listedParameters;
    std::array<std::atomic<float>*, kNumParams> liveValues{};
    std::array<float, kNumParams> defaults{};
    juce::AudioParameterBool* bypass = nullptr;

    Meters ownMeters;
    Session ownSession;
    PresetLibrary ownPresets;
    UndoHistory ownHistory;

    te1::RidoZeze dsp;
    int numInputs = 0;
    int numOutputs = 1;
    std::atomic<bool> resetWaiting{false};

    void run(juce::AudioBuffer<float>& buffer, bool active);

    bool isListed(int parameterIndex) const;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*,
                               const juce::AudioProcessorListener::ChangeDetails&) override
    {
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RidoZezeProcessor)
};
