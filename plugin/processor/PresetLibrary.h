#pragma once

#include "plugin/processor/Session.h"
#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The factory presets and the user's preset files: applying them to the parameters, saving the
// current setting as a file, and what the current preset holds for the modified mark. Message thread.
class PresetLibrary
{
public:
    // `listed` are the parameters a preset can set; the session keeps the current preset's name.
    PresetLibrary(const juce::Array<juce::RangedAudioParameter*>& listed, Session& session);

    // The user preset folder, and its preset files sorted by path, ignoring letter case.
    static juce::File folder();
    static juce::Array<juce::File> userFiles();

    // Sets every preset parameter to the row's value or its default; an index outside the table
    // changes nothing.
    void applyFactory(int index);
    // The current preset's row in the factory table, -1 for a user preset or an unknown name.
    int factoryIndex() const;
    // The current user preset file; none for a factory preset or a relative path (only a hand-made
    // state holds one).
    juce::File presetFile() const;
    // Loads a preset file of ours; any other file changes nothing.
    void applyUserFile(const juce::File& file);
    // Writes the preset parameters to `chosen` with the preset extension, and makes it the current
    // preset; nothing changes when it cannot be written.
    void saveUserFile(const juce::File& chosen);

    // Whether a setting departs from the current preset. What presets leave out never counts, nor the
    // mix under the mix lock; a user preset whose values are unknown is never marked.
    bool modified() const;
    // The values of the current user preset file, in real units; empty when they are unknown.
    const te_presets::Values& userValues() const { return fileValues; }
    // Takes whatever the file at `path` holds as the user values; none for an empty or relative path
    // or a file that does not read.
    void readUserValues(const juce::String& path);

private:
    void applyValues(const te_presets::Values& values, const juce::String& name, const juce::String& file);
    bool isMix(const juce::RangedAudioParameter& p) const;

    const juce::Array<juce::RangedAudioParameter*>& listed;
    Session& session;
    te_presets::Values fileValues;
};
