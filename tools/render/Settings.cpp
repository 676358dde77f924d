/*
 * Brings a processor to the sound that a render's options ask for: the saved state first, then the
 * preset, then the single settings, so that a later step acts on top of what the earlier ones
 * left. Each step hands back a message when it fails, and the first message ends the work with the
 * earlier changes still in place. A preset name or parameter ID that matches nothing is answered
 * with the nearest known ones, ranked by edit distance.
 */
#include "tools/render/Settings.h"

#include "plugin/processor/ValueText.h"
#include "presets/FactoryPresets.h"
#include "tools/render/Paths.h"

namespace
{
std::optional<juce::String> restoreState(RidoZezeProcessor& processor, const juce::String& path)
{
    const auto file = fromCommandLine(path);
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data))
        return "state " + path + " does not exist or cannot be read";
    // The length is passed as an int, so a larger size is capped first; cast directly, it could
    // turn negative.
    if (!processor.restoreState(
            data.getData(), (int)juce::jmin<size_t>(data.getSize(), (size_t)std::numeric_limits<int>::max())))
        return "state " + path + " is not a saved state of this plug-in, or it is damaged";
    return std::nullopt;
}

std::optional<juce::String> applyUserPreset(RidoZezeProcessor& processor, const juce::File& file,
                                            const juce::String& asTyped)
{
    if (!file.existsAsFile())
        return "preset file " + asTyped + " does not exist";
    // Cleared first so that a file which does not load cannot pass for one that did.
    processor.session().setPreset(processor.session().presetName(), {});
    processor.presets().applyUserFile(file);
    // Success is read back here: the load counts only if the file now named is the one asked for.
    if (processor.presets().presetFile() != file)
        return "preset file " + asTyped + " is not a preset of this plug-in, or it is damaged";
    return std::nullopt;
}

// Factory names win over the user's presets of the same name, and both win over a path. A name
// ending in .napreset skips the lookups and is taken as a path at once.
std::optional<juce::String> applyPreset(RidoZezeProcessor& processor, const juce::String& name)
{
    // A name first (factory names may hold a slash), then a file.
    if (!name.endsWithIgnoreCase(".napreset"))
    {
        const auto& rows = te_presets::kPresets;
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const auto& row) { return name.equalsIgnoreCase(row.name); });
        if (found != rows.end())
        {
            // The row's index in kPresets is the number the preset goes by here.
            processor.presets().applyFactory((int)std::distance(rows.begin(), found));
            return std::nullopt;
        }
        for (const auto& file : PresetLibrary::userFiles())
            if (name.equalsIgnoreCase(file.getFileNameWithoutExtension()))
                return applyUserPreset(processor, file, file.getFullPathName());
        // An existing file without the extension passes this test and is loaded below. The
        // suggestions come from the factory names alone.
        if (!fromCommandLine(name).existsAsFile())
            return "unknown preset " + name + "; the nearest are " +
                   nearestPresetNames(name, 3).joinIntoString(", ") + " (see --list-presets)";
    }
    return applyUserPreset(processor, fromCommandLine(name), name);
}

// The number of single-letter edits that turn a into b.
int editDistance(const juce::String& a, const juce::String& b)
{
    // A single row of the edit distance table: after pass i, row[j] is the distance from the first
    // i letters of a to the first j of b. From "cat" to "cut" it goes 0 1 2 3, 1 0 1 2, 2 1 1 2, 3
    // 2 2 1, and the last entry, 1, is the answer.
    std::vector<int> row((size_t)b.length() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            // Kept before it is overwritten, because the next column needs it as its diagonal.
            const int above = row[(size_t)j];
            row[(size_t)j] =
                std::min({above + 1, row[(size_t)j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

juce::StringArray nearestNames(const juce::String& name, const juce::StringArray& candidates, int count)
{
    std::vector<std::pair<int, juce::String>> scored;
    for (const auto& candidate : candidates)
        scored.emplace_back(editDistance(name.toLowerCase(), candidate.toLowerCase()), candidate);
    // Stable, so names at equal distance stay in the order of the candidates.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    juce::StringArray names;
    for (int i = 0; i < count && i < (int)scored.size(); ++i)
        names.add(scored[(size_t)i].second);
    return names;
}
} // namespace

juce::StringArray nearestPresetNames(const juce::String& name, int count)
{
    juce::StringArray names;
    for (const auto& row : te_presets::kPresets)
        names.add(row.name);
    return nearestNames(name, names, count);
}

const ParameterRow* findRowAnyCase(const juce::String& id)
{
    // By reference, since the pointer returned must point into the table and not at a copy.
    for (const auto& row : kParameters)
        if (id.trim().equalsIgnoreCase(row.id))
            return &row;
    return nullptr;
}

juce::String unknownParameter(const juce::String& id)
{
    juce::StringArray ids;
    for (const auto& row : kParameters)
        ids.add(row.id);
    return "unknown parameter ID " + id + "; the nearest are " +
           nearestNames(id, ids, 3).joinIntoString(", ") + " (see --list-params)";
}

void setParameter(juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
    parameter.endChangeGesture();
}

std::optional<juce::String> applySettings(RidoZezeProcessor& processor, const RenderOptions& options)
{
    if (options.stateFile.isNotEmpty())
        if (auto error = restoreState(processor, options.stateFile))
            return error;
    if (options.preset.isNotEmpty())
        if (auto error = applyPreset(processor, options.preset))
            return error;
    for (const auto& [id, text] : options.settings)
    {
        const auto* r = findRowAnyCase(id);
        if (r == nullptr)
            return unknownParameter(id);
        auto& parameter = processor.parameter(r->param);
        // Filled in by valueFromText; the parameter is touched only once the text has been
        // accepted.
        float value = 0.0f;
        if (auto error = valueFromText(*r, text, value))
            return error;
        setParameter(parameter, value);
    }
    return std::nullopt;
}
