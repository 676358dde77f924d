/*
 * Applies factory rows and user files to the listed parameters, saves the current setting as a
 * file and tells whether it still matches its preset. Both kinds of preset go through applyValues,
 * which sets the parameters and then records name and path in the session; an empty path is what
 * marks a factory preset. For user presets fileValues is the reference to compare with, while a
 * factory row is parsed from the table again when needed.
 */
#include "plugin/processor/PresetLibrary.h"

#include "plugin/processor/ControlWrites.h"
#include "plugin/processor/ForeignData.h"
#include "plugin/processor/Parameters.h"
#include "plugin/processor/PresetFile.h"

namespace
{
// An ID for which findRow gives null is not kept out. Such an ID from a file may enter the value
// map, but has no effect there, since the map is only searched for listed parameters.
bool keptOutOfPresets(const juce::String& id)
{
    const auto* r = findRow(id);
    return r != nullptr && !r->inPresets;
}
} // namespace

PresetLibrary::PresetLibrary(const juce::Array<juce::RangedAudioParameter*>& listedParameters, Session& s)
    : listed(listedParameters), session(s)
{
}

juce::File PresetLibrary::folder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile("Library/Audio/Presets/NORVE AUDIO/RidoZeze");
}

juce::Array<juce::File> PresetLibrary::userFiles()
{
    auto files = folder().findChildFiles(juce::File::findFiles, false, preset_file::kPattern);
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  // Paths that differ only in letter case tie in the first comparison; the exact
                  // one then gives them a fixed order.
                  const int c = a.getFullPathName().compareIgnoreCase(b.getFullPathName());
                  return c != 0 ? c < 0 : a.getFullPathName() < b.getFullPathName();
              });
    return files;
}

bool PresetLibrary::isMix(const juce::RangedAudioParameter& p) const
{
    return p.getParameterID() == row(Param::mix).id;
}

void PresetLibrary::applyValues(const te_presets::Values& values, const juce::String& name,
                                const juce::String& file)
{
    // Read once, so a change of the lock during the loop cannot affect this preset.
    const bool lock = session.mixLock();
    for (auto* p : listed)
    {
        if (keptOutOfPresets(p->getParameterID()) || (lock && isMix(*p)))
            continue;
        const auto it = values.find(p->getParameterID());
        // A parameter that the preset lacks, or gives as infinite or NaN, goes to its default, so
        // no setting of the preceding preset lingers.
        const bool given = it != values.end() && std::isfinite(it->second);
        setWithGesture(*p, given ? p->convertTo0to1(it->second) : p->getDefaultValue());
    }
    session.setPreset(name, file);
}

void PresetLibrary::applyFactory(int index)
{
    if (index < 0 || index >= te_presets::kNumPresets)
        return;
    fileValues.clear();
    applyValues(te_presets::parseFactory(index), te_presets::kPresets[static_cast<size_t>(index)].name, {});
}

// The path is tested before the name: a user file named like a factory preset still gives -1. When
// no preset was ever set, the name reads as "Default" and is searched for like any other.
int PresetLibrary::factoryIndex() const
{
    const auto now = session.state();
    if (now.presetPath().isNotEmpty())
        return -1;
    const auto name = now.presetName();
    for (int i = 0; i < te_presets::kNumPresets; ++i)
        if (name == te_presets::kPresets[static_cast<size_t>(i)].name)
            return i;
    return -1;
}

juce::File PresetLibrary::presetFile() const
{
    const auto path = session.state().presetPath();
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

void PresetLibrary::applyUserFile(const juce::File& file)
{
    const auto contents = preset_file::read(file);
    if (!contents || !contents->ours)
        return;

    te_presets::Values values;
    // When an ID is repeated the last finite value wins, as each assignment replaces the one
    // before.
    for (const auto& [id, value] : contents->values)
        if (std::isfinite(value) && !keptOutOfPresets(id))
            values[id] = foreign::toFloat(value);
    fileValues = values;
    applyValues(values, file.getFileNameWithoutExtension(), file.getFullPathName());
}

void PresetLibrary::saveUserFile(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    auto name = chosen.getFileName();
    // Only the part after the last dot is replaced: "Lead.v2.txt" becomes "Lead.v2.napreset".
    if (name.containsChar('.'))
        name = name.upToLastOccurrenceOf(".", false, false);
    const auto target = chosen.getSiblingFile(name + preset_file::kExtension);

    preset_file::Values written;
    te_presets::Values values;
    for (auto* p : listed)
    {
        if (keptOutOfPresets(p->getParameterID()))
            continue;
        const float value = p->convertFrom0to1(p->getValue());
        written.emplace_back(p->getParameterID(), static_cast<double>(value));
        values[p->getParameterID()] = value;
    }
    // The reference values and the session change only after a successful write, so a failed save
    // leaves the preceding preset current.
    if (!preset_file::write(target, written))
        return;
    fileValues = values;
    session.setPreset(target.getFileNameWithoutExtension(), target.getFullPathName());
}

bool PresetLibrary::modified() const
{
    const int index = factoryIndex();
    if (index < 0 && fileValues.empty())
        return false;
    const auto reference = index >= 0 ? te_presets::parseFactory(index) : fileValues;
    const bool lock = session.mixLock();
    for (auto* p : listed)
    {
        if (keptOutOfPresets(p->getParameterID()) || (lock && isMix(*p)))
            continue;
        const auto it = reference.find(p->getParameterID());
        const float expected = it != reference.end() ? p->convertTo0to1(it->second) : p->getDefaultValue();
        // Both sides are normalised, so one tolerance fits every parameter whatever its range, and
        // rounding from the conversion to real units and back is absorbed. Against an expected
        // 0.5, a value of 0.50005 still matches and 0.5002 counts as modified.
        if (std::abs(p->getValue() - expected) > 1e-4f)
            return true;
    }
    return false;
}

void PresetLibrary::readUserValues(const juce::String& path)
{
    // Cleared first, so each early exit or failed read leaves the values unknown. Unlike
    // applyUserFile, this sets no parameter and leaves the session alone.
    fileValues.clear();
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return;
    if (const auto contents = preset_file::read(juce::File(path)))
        for (const auto& [id, value] : contents->values)
            fileValues[id] = foreign::toFloat(value);
}
