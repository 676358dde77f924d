#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// What a project keeps of the processor beside the parameters and the A/B slot: the current preset,
// the mix lock and the editor's width. A property that was never set stays unset and is not saved, so
// a state saved again holds what it held.
struct SessionState
{
    std::optional<juce::String> preset;
    std::optional<juce::String> presetFile; // the full path of a user preset file; empty for a factory one
    std::optional<bool> mixLock;
    std::optional<int> editorWidth;

    juce::String presetName() const { return preset.value_or("Default"); }
    juce::String presetPath() const { return presetFile.value_or(juce::String()); }
    bool mixLocked() const { return mixLock.value_or(false); }
    int width() const { return editorWidth.value_or(0); }

    bool operator==(const SessionState& o) const
    {
        return preset == o.preset && presetFile == o.presetFile && mixLock == o.mixLock &&
               editorWidth == o.editorWidth;
    }
};

// The inactive A/B slot as a saved state holds it: values in real units.
struct SavedSlot
{
    int active = 0; // the slot that is live: 0 = A, 1 = B
    juce::String preset, presetFile;
    // By parameter ID, in the listed order when written; read in the document's order, a missing
    // value as 0.
    std::vector<std::pair<juce::String, double>> values;
};

// Adds the session to a saved state's root element: its properties as attributes, the slot as the
// last child.
void writeSession(juce::XmlElement& root, const SessionState& session, const SavedSlot& slot);

// Takes what writeSession adds off the root, so that none of it reaches the parameter tree. A state
// saved before the A/B slots has no slot.
std::pair<SessionState, std::optional<SavedSlot>> takeSession(juce::XmlElement& root);
