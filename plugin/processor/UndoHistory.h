#pragma once

#include "plugin/processor/PresetLibrary.h"
#include "plugin/processor/Session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// The undo steps, each the whole A/B state, and the A/B commands that make them. A host gesture on a
// listed parameter is one step, recorded once the gesture's burst of ends has passed. Message thread,
// but for requestReset.
class UndoHistory : private juce::AsyncUpdater
{
public:
    struct Step
    {
        Session::Sound current, other;
        int slot = 0; // 0 = A, 1 = B
    };
    static constexpr int kMaxSteps = 64;

    // `listed` are the parameters a step holds, as the session's sounds do.
    UndoHistory(const juce::Array<juce::RangedAudioParameter*>& listed, Session& session,
                PresetLibrary& presets);
    ~UndoHistory() override;

    // The A/B state as it is now.
    Step step() const;
    static bool same(const Step& a, const Step& b);
    // Records the state now as a step, unless it is the step already there.
    void mark();
    // Sets the parameters, the preset and the slots to those of `s`.
    void apply(const Step& s);

    // Makes slot 0 (A) or 1 (B) the live one.
    void select(int slot);
    // Copies the live setting into the other slot.
    void copyToOther();
    void undo();
    void redo();
    bool canUndo();
    bool canRedo();

    // From any thread: the history starts afresh at its next use (a state was restored).
    void requestReset();
    // A gesture on a listed parameter, begun or ended on the message thread.
    void gestureBegan();
    void gestureEnded();
    // Records a gesture's end now instead of when the message loop gets to it.
    void flushPendingMark();
    bool markPending() const { return isUpdatePending(); }

    size_t size() const { return steps.size(); }
    // The step the state is at, -1 while there is none.
    int position() const { return at; }

private:
    bool takeReset();
    void handleAsyncUpdate() override;

    const juce::Array<juce::RangedAudioParameter*>& listed;
    Session& session;
    PresetLibrary& presets;
    std::vector<Step> steps; // oldest first
    int at = -1;
    bool inGesture = false;
    bool applying = false;
    std::atomic<bool> resetRequested{false};
};
