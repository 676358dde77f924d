#pragma once

#include "plugin/processor/SessionState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

// What the project holds besides the live parameter values: the current preset, the mix lock, the
// editor's width and the other A/B slot. Every member may be called from any thread.
class Session
{
public:
    // One A/B slot's setting.
    struct Sound
    {
        std::vector<float> values; // normalised, one per listed parameter
        juce::String preset, presetFile;
    };

    // `listed` are the parameters a Sound holds, in its order; the other slot starts as they are now.
    explicit Session(const juce::Array<juce::RangedAudioParameter*>& listed);

    SessionState state() const;
    juce::String presetName() const;
    void setPreset(const juce::String& name, const juce::String& file);
    bool mixLock() const;
    void setMixLock(bool on);
    // The editor's width as last set, 0 before any.
    int editorWidth() const;
    void setEditorWidth(int width);

    // The listed parameters' values and the preset as they are now.
    Sound current() const;
    // The slot that is live: 0 = A, 1 = B.
    int activeSlot() const;
    // The slot that is not live.
    Sound otherSlot() const;
    void setOtherSlot(Sound other);
    void setSlots(Sound other, int active);

    // Adds the session and the other slot to a saved state's root element.
    void save(juce::XmlElement& root) const;
    // Takes a restored state's session, once the parameters hold its values; the other slot comes
    // from `other`, its missing or unusable values at their defaults, or is the current setting when
    // the state has none.
    void restore(SessionState restored, const std::optional<SavedSlot>& other);

private:
    const juce::Array<juce::RangedAudioParameter*>& listed;
    juce::CriticalSection lock;
    SessionState session;
    Sound stored;
    std::atomic<int> active{0};
};
