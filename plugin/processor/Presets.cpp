/*
 * Lets the processor apply presets, save its setting as a user file, and read or change the
 * session fields. A factory row or a file becomes a map of values by ID, which applyValues writes
 * to the listed parameters before setPreset records name and path. Session fields are accessed
 * under abLock; readers work on the copy that sessionState returns, so these methods do not hold
 * that lock while they set parameters or read files.
 */
#include "plugin/processor/ControlWrites.h"
#include "plugin/processor/ForeignData.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/PresetFile.h"

// Compares addresses, not IDs, so it works for references to the processor's own parameter
// objects. These three keep their values when a preset is applied and are left out when one is
// saved.
bool RidoZezeProcessor::keptOutOfPresets(const juce::RangedAudioParameter& p) const
{
    return &p == &parameter(Param::bypass) || &p == &parameter(Param::wetonly) ||
           &p == &parameter(Param::splice);
}

void RidoZezeProcessor::applyValues(const te_presets::Values& values, const juce::String& name,
                                    const juce::String& file)
{
    // With the lock on, mix is passed over entirely: it gets neither the preset's value nor its
    // default.
    const bool lock = mixLock();
    for (auto* p : listed)
    {
        if (keptOutOfPresets(*p) || (lock && p == &parameter(Param::mix)))
            continue;
        const auto it = values.find(p->getParameterID());
        // Without a finite value in the map the parameter returns to its default, so the result
        // does not depend on what was set before.
        const bool given = it != values.end() && std::isfinite(it->second);
        setWithGesture(*p, given ? p->convertTo0to1(it->second) : p->getDefaultValue());
    }
    setPreset(name, file);
}

void RidoZezeProcessor::applyFactory(int index)
{
    if (index < 0 || index >= te_presets::kNumPresets)
        return;
    // The values of an earlier user file do not describe a factory preset, so they are dropped.
    userValues.clear();
    applyValues(te_presets::parseFactory(index), te_presets::kPresets[static_cast<size_t>(index)].name, {});
}

int RidoZezeProcessor::factoryIndex() const
{
    // One copy serves both tests, so path and name belong to the same moment. A non-empty path
    // rules out a factory preset even when the name matches a row.
    const auto now = sessionState();
    if (now.presetPath().isNotEmpty())
        return -1;
    const auto name = now.presetName();
    for (int i = 0; i < te_presets::kNumPresets; ++i)
        if (name == te_presets::kPresets[static_cast<size_t>(i)].name)
            return i;
    return -1;
}

// Returns a copy, so the caller can use all fields together after the lock is released. Two
// separate getter calls may see a change made between them.
SessionState RidoZezeProcessor::sessionState() const
{
    const juce::ScopedLock lock(abLock);
    return session;
}

juce::String RidoZezeProcessor::presetName() const
{
    return sessionState().presetName();
}

// Both fields change under one lock, so no reader gets the new name with the old path. An empty
// file path makes factoryIndex look the name up in the table.
void RidoZezeProcessor::setPreset(const juce::String& name, const juce::String& file)
{
    const juce::ScopedLock lock(abLock);
    session.preset = name;
    session.presetFile = file;
}

bool RidoZezeProcessor::mixLock() const
{
    return sessionState().mixLocked();
}

void RidoZezeProcessor::setMixLock(bool on)
{
    const juce::ScopedLock lock(abLock);
    session.mixLock = on;
}

int RidoZezeProcessor::editorWidth() const
{
    return sessionState().width();
}

void RidoZezeProcessor::setEditorWidth(int width)
{
    const juce::ScopedLock lock(abLock);
    session.editorWidth = width;
}

juce::File RidoZezeProcessor::userDir()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile("Library/Audio/Presets/NORVE AUDIO/RidoZeze");
}

juce::Array<juce::File> RidoZezeProcessor::userFiles()
{
    auto files = userDir().findChildFiles(juce::File::findFiles, false, preset_file::kPattern);
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  // The exact comparison decides only between paths that are equal apart from
                  // letter case, which keeps their order fixed.
                  const int c = a.getFullPathName().compareIgnoreCase(b.getFullPathName());
                  return c != 0 ? c < 0 : a.getFullPathName() < b.getFullPathName();
              });
    return files;
}

juce::File RidoZezeProcessor::presetFile() const
{
    // A relative path (only a hand-made state holds one) names no file of ours.
    const auto path = sessionState().presetPath();
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

void RidoZezeProcessor::applyUserFile(const juce::File& file)
{
    const auto contents = preset_file::read(file);
    if (!contents || !contents->ours)
        return;

    te_presets::Values values;
    for (const auto& [id, value] : contents->values)
    {
        // An ID unknown to the tree gives null and must not be dereferenced. Its value stays in
        // the map without effect, because applyValues looks up listed parameters only.
        const auto* p = tree.getParameter(id);
        if (std::isfinite(value) && (p == nullptr || !keptOutOfPresets(*p)))
            values[id] = foreign::toFloat(value);
    }
    userValues = values;
    applyValues(values, file.getFileNameWithoutExtension(), file.getFullPathName());
}

void RidoZezeProcessor::saveUserFile(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    auto name = chosen.getFileName();
    // Cuts at the last dot only, so "Pad.soft.xml" is saved as "Pad.soft.napreset".
    if (name.containsChar('.'))
        name = name.upToLastOccurrenceOf(".", false, false);
    const auto target = chosen.getSiblingFile(name + preset_file::kExtension);

    preset_file::Values written;
    te_presets::Values values;
    for (auto* p : listed)
    {
        if (keptOutOfPresets(*p))
            continue;
        const float value = p->convertFrom0to1(p->getValue());
        written.emplace_back(p->getParameterID(), static_cast<double>(value));
        values[p->getParameterID()] = value;
    }
    // Nothing is recorded until the file is written; on failure the current preset and its values
    // stay as they were.
    if (!preset_file::write(target, written))
        return;
    userValues = values;
    setPreset(target.getFileNameWithoutExtension(), target.getFullPathName());
}
