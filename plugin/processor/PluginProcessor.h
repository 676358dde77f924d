#pragma once

#include "engine/RidoZeze.h"
#include "plugin/processor/Parameters.h"
#include "plugin/processor/SessionState.h"
#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

// The host-facing object: owns the parameter tree, the engine and everything
// the editor reads. Real-time entry points never allocate, lock or log.
class RidoZezeProcessor : public juce::AudioProcessor, private juce::AudioProcessorListener
{
public:
    static constexpr int kNumIds = kNumParams - 1;
    // Every parameter but the host bypass, in layout order; the engine push reads them in this order.
    static constexpr std::array<const char*, kNumIds> kIds = engineIds();

    RidoZezeProcessor();
    ~RidoZezeProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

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

    juce::AudioProcessorValueTreeState tree;

    // Block processing: meters and tempo are read by the editor's timer.
    int numInputs = 0;
    int numOutputs = 1;
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<int> clipCount{0};
    std::atomic<float> hostTempo{120.0f};
    std::atomic<bool> resetPending{false};
    te1::RidoZeze engine;

    std::array<std::atomic<float>*, kNumIds> liveValues{};
    std::array<float, kNumIds> defaults{};
    juce::AudioParameterBool* bypass = nullptr;

    juce::RangedAudioParameter& parameter(Param p) const { return *parameters[static_cast<size_t>(p)]; }
    // The current value in real units (a choice's index, 0 or 1 for a switch).
    float value(Param p) const;
    // What the engine follows: the live value in real units, the default where it is not finite.
    float live(Param p) const;
    // What presets, A/B and undo act on: every automatable parameter but bypass and splice.
    juce::Array<juce::RangedAudioParameter*> listed;

    // Presets, A/B and undo
    struct Sound
    {
        std::vector<float> values; // normalised, one per listed parameter
        juce::String preset, presetFile;
    };
    struct Step
    {
        Sound current, other;
        int slot = 0; // 0 = A, 1 = B
    };
    // Runs its callable on the message thread, once per burst of triggers.
    struct Later : juce::AsyncUpdater
    {
        std::function<void()> callable;
        void handleAsyncUpdate() override { callable(); }
    };
    static constexpr int kMaxHistory = 64;

    void applyValues(const te_presets::Values& values, const juce::String& name, const juce::String& file);
    void applyFactory(int index);
    int factoryIndex() const;
    // The session as it is now; the setters below change it.
    SessionState sessionState() const;
    juce::String presetName() const;
    void setPreset(const juce::String& name, const juce::String& file);
    static juce::File userDir();
    static juce::Array<juce::File> userFiles();
    void applyUserFile(const juce::File& file);
    juce::File presetFile() const;
    void saveUserFile(const juce::File& chosen);

    Sound sound() const;
    Step step() const;
    static bool sameStep(const Step& a, const Step& b);
    void abMark();
    void abApply(const Step& s);
    void abSelect(int slot);
    void abCopy();
    void undoStep();
    void redoStep();
    bool canUndo();
    bool canRedo();
    bool mixLock() const;
    void setMixLock(bool on);
    // The editor's width as last set, 0 before any.
    int editorWidth() const;
    void setEditorWidth(int width);

    // The values of the current user preset file, in real units.
    te_presets::Values userValues;
    juce::CriticalSection abLock; // guards storedSlot and the session; recursive
    Sound storedSlot;
    std::atomic<int> activeSlot{0};
    std::vector<Step> history; // oldest first; message thread only
    int historyPos = -1;
    bool inGesture = false;
    bool applying = false;
    std::atomic<bool> historyResetRequested{false};
    Later later;

private:
    std::array<juce::RangedAudioParameter*, kNumParams> parameters{};
    SessionState session;

    void run(juce::AudioBuffer<float>& buffer, bool active);

    // Presets, A/B and undo
    void flushPendingMark();
    bool takeHistoryReset();
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override;
    bool isListedGesture(int parameterIndex) const;
    // Switches a preset never touches: the host's bypass, the dry path and the splice position.
    bool keptOutOfPresets(const juce::RangedAudioParameter& p) const;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*,
                               const juce::AudioProcessorListener::ChangeDetails&) override
    {
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RidoZezeProcessor)
};
