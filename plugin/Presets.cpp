#include "plugin/ForeignData.h"
#include "plugin/PluginProcessor.h"

namespace
{
// Switches a preset never touches: the host's bypass, the dry path and the splice position.
bool keptOutOfPresets(const juce::String& id)
{
    return id == "bypass" || id == "wetonly" || id == "splice";
}
} // namespace

void RidoZezeProcessor::setWithGesture(juce::RangedAudioParameter& p, float normalised)
{
    if (std::abs(p.getValue() - normalised) <= 0.000001f)
        return;
    p.beginChangeGesture();
    p.setValueNotifyingHost(normalised);
    p.endChangeGesture();
}

void RidoZezeProcessor::applyValues(const te_presets::Values& values, const juce::String& name,
                                    const juce::String& file)
{
    const bool lock = mixLock();
    for (auto* p : listed)
    {
        const auto id = p->getParameterID();
        if (keptOutOfPresets(id) || (lock && id == "mix"))
            continue;
        const auto it = values.find(id);
        const bool given = it != values.end() && std::isfinite(it->second);
        setWithGesture(*p, given ? p->convertTo0to1(it->second) : p->getDefaultValue());
    }
    tree.state.setProperty("preset", name, nullptr);
    tree.state.setProperty("presetFile", file, nullptr);
}

void RidoZezeProcessor::applyFactory(int index)
{
    if (index < 0 || index >= te_presets::kNumPresets)
        return;
    userValues.clear();
    applyValues(te_presets::parseFactory(index), te_presets::kPresets[static_cast<size_t>(index)].name, {});
}

int RidoZezeProcessor::factoryIndex() const
{
    if (tree.state.getProperty("presetFile").toString().isNotEmpty())
        return -1;
    const auto name = presetName();
    for (int i = 0; i < te_presets::kNumPresets; ++i)
        if (name == te_presets::kPresets[static_cast<size_t>(i)].name)
            return i;
    return -1;
}

juce::String RidoZezeProcessor::presetName() const
{
    return tree.state.getProperty("preset", "Default").toString();
}

bool RidoZezeProcessor::mixLock() const
{
    return tree.state.getProperty("mixlock", false);
}

juce::File RidoZezeProcessor::userDir()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile("Library/Audio/Presets/NORVE AUDIO/RidoZeze");
}

juce::Array<juce::File> RidoZezeProcessor::userFiles()
{
    auto files = userDir().findChildFiles(juce::File::findFiles, false, "*.napreset");
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  const int c = a.getFullPathName().compareIgnoreCase(b.getFullPathName());
                  return c != 0 ? c < 0 : a.getFullPathName() < b.getFullPathName();
              });
    return files;
}

juce::File RidoZezeProcessor::presetFile() const
{
    // A relative path (only a hand-made state holds one) names no file of ours.
    const auto path = tree.state.getProperty("presetFile").toString();
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

void RidoZezeProcessor::applyUserFile(const juce::File& file)
{
    const auto xml = foreign::parseXmlFile(file);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase("NorvePreset") ||
        xml->getStringAttribute("product") != "RidoZeze")
        return;

    te_presets::Values values;
    for (auto* e : xml->getChildIterator())
    {
        if (!e->getTagName().equalsIgnoreCase("param"))
            continue;
        const double value = e->getDoubleAttribute("value");
        const auto id = e->getStringAttribute("id");
        if (std::isfinite(value) && !keptOutOfPresets(id))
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
    if (name.containsChar('.'))
        name = name.upToLastOccurrenceOf(".", false, false);
    const auto target = chosen.getSiblingFile(name + ".napreset");

    juce::XmlElement root("NorvePreset");
    root.setAttribute("product", "RidoZeze");
    root.setAttribute("version", "1");
    te_presets::Values values;
    for (auto* p : listed)
    {
        const auto id = p->getParameterID();
        if (keptOutOfPresets(id))
            continue;
        const float value = p->convertFrom0to1(p->getValue());
        auto* param = root.createNewChildElement("param");
        param->setAttribute("id", id);
        param->setAttribute("value", static_cast<double>(value));
        values[id] = value;
    }

    // writeTo goes through a temporary file beside the target and replaces the target only when complete.
    if (!target.getParentDirectory().createDirectory().wasOk() || !root.writeTo(target))
        return;
    userValues = values;
    tree.state.setProperty("preset", target.getFileNameWithoutExtension(), nullptr);
    tree.state.setProperty("presetFile", target.getFullPathName(), nullptr);
}
