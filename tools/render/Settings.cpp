#include "tools/render/Settings.h"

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
    if (processor.presets().presetFile() != file)
        return "preset file " + asTyped + " is not a preset of this plug-in, or it is damaged";
    return std::nullopt;
}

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
            processor.presets().applyFactory((int)std::distance(rows.begin(), found));
            return std::nullopt;
        }
        for (const auto& file : PresetLibrary::userFiles())
            if (name.equalsIgnoreCase(file.getFileNameWithoutExtension()))
                return applyUserPreset(processor, file, file.getFullPathName());
        if (!fromCommandLine(name).existsAsFile())
            return "unknown preset " + name + "; the nearest are " +
                   nearestPresetNames(name, 3).joinIntoString(", ") + " (see --list-presets)";
    }
    return applyUserPreset(processor, fromCommandLine(name), name);
}

// The number of single-letter edits that turn a into b.
int editDistance(const juce::String& a, const juce::String& b)
{
    std::vector<int> row((size_t)b.length() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            const int above = row[(size_t)j];
            row[(size_t)j] =
                std::min({above + 1, row[(size_t)j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

juce::String rangeText(const juce::NormalisableRange<float>& range)
{
    return juce::String(range.start) + " .. " + juce::String(range.end);
}
} // namespace

namespace
{
juce::StringArray nearestNames(const juce::String& name, const juce::StringArray& candidates, int count)
{
    std::vector<std::pair<int, juce::String>> scored;
    for (const auto& candidate : candidates)
        scored.emplace_back(editDistance(name.toLowerCase(), candidate.toLowerCase()), candidate);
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

namespace
{
// What follows the number in a parameter's text, in lower case without spaces: "%", "ms", "khz",
// "l" for a pan; the whole text ("off", "c") where it holds no number.
juce::String unitOf(const juce::String& text)
{
    const auto t = text.trim();
    const auto* start = t.toRawUTF8();
    char* end = nullptr;
    std::strtod(start, &end);
    return juce::String::fromUTF8(end).removeCharacters(" ").toLowerCase();
}

// The value `text` asks of a number parameter, read as the parameter's own texts read: a number
// alone, or with a unit its texts show (Hz and kHz both for a frequency, L or R for a pan), or a
// text it shows for one of its ends or its centre ("Off", "C").
std::optional<float> numberFromText(const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    if (const auto number = parseNumber(text))
        return (float)*number;
    const auto range = parameter.getNormalisableRange();
    const auto textAt = [&](double v) { return parameter.getText(parameter.convertTo0to1((float)v), 64); };
    juce::StringArray shown;
    for (int i = 0; i <= 10; ++i)
        shown.addIfNotAlreadyThere(unitOf(parameter.getText((float)i / 10.0f, 64)));

    const auto typed = unitOf(text);
    const auto* start = text.trim().toRawUTF8();
    char* end = nullptr;
    const double n = std::strtod(start, &end);
    if (typed.isEmpty() || !std::isfinite(n))
        return std::nullopt;
    if (end == start)
    {
        for (const double v : {(double)range.start, (double)range.end, 0.0})
            if (v >= range.start && v <= range.end && unitOf(textAt(v)) == typed)
                return (float)v;
        return std::nullopt;
    }
    const bool frequency = shown.contains("hz") || shown.contains("khz");
    if (frequency && (typed == "hz" || typed == "khz"))
        return (float)(typed == "khz" ? n * 1000.0 : n);
    if (!shown.contains(typed))
        return std::nullopt;
    for (const double v : {n, -n})
        if (v >= range.start && v <= range.end && unitOf(textAt(v)) == typed)
            return (float)v;
    return (float)n;
}
} // namespace

std::optional<juce::String> realValue(const juce::RangedAudioParameter& parameter, const juce::String& text,
                                      float& value)
{
    const auto id = parameter.getParameterID();
    const auto range = parameter.getNormalisableRange();
    const auto number = parseNumber(text);
    const bool whole = number && *number == std::floor(*number);

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
    {
        if (!number)
        {
            const int index = [&]
            {
                for (int i = 0; i < choice->choices.size(); ++i)
                    if (choice->choices[i].equalsIgnoreCase(text.trim()))
                        return i;
                return -1;
            }();
            if (index < 0)
                return id + " has no choice named " + text + " (see --list-params)";
            value = (float)index;
            return std::nullopt;
        }
        if (!whole || *number < range.start || *number > range.end)
            return id + " must be a whole number within " + rangeText(range) + " or a choice's name: " + text;
        value = (float)*number;
        return std::nullopt;
    }

    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
    {
        for (const float v : {0.0f, 1.0f})
            if (text.trim().equalsIgnoreCase(parameter.getText(v, 16)) || (number && *number == v))
            {
                value = v;
                return std::nullopt;
            }
        return id + " must be 0 or 1 (" + parameter.getText(0.0f, 16) + " or " + parameter.getText(1.0f, 16) +
               "): " + text;
    }

    const auto read = numberFromText(parameter, text);
    if (!read)
        return "the value of " + id + " is not a number, or not in the unit --list-params shows: " + text;
    if (*read < range.start || *read > range.end)
        return id + " must be within " + rangeText(range) + ": " + text;
    value = *read;
    return std::nullopt;
}

juce::RangedAudioParameter* findParameter(RidoZezeProcessor& processor, const juce::String& id)
{
    for (const auto& row : kParameters)
        if (id.trim().equalsIgnoreCase(row.id))
            return &processor.parameter(row.param);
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
        auto* parameter = findParameter(processor, id);
        if (parameter == nullptr)
            return unknownParameter(id);
        float value = 0.0f;
        if (auto error = realValue(*parameter, text, value))
            return error;
        setParameter(*parameter, value);
    }
    return std::nullopt;
}
