/*
 * Applies, saves and identifies factory and user presets. Both kinds go through applyValues, which
 * writes the listed parameters and then records the preset's name and path in the session; an
 * empty path marks a factory preset. Session fields are written under abLock and read from a copy
 * taken under it. userValues keeps the values of the loaded or saved file, so that later changes
 * can be noticed.
 */
#include "plugin/ControlWrites.h"
#include "plugin/ForeignData.h"
#include "plugin/PluginProcessor.h"

bool RidoZezeProcessor::keptOutOfPresets(const juce::RangedAudioParameter& p) const
{
    // Compares addresses, so the argument must be the processor's own parameter object.
    return &p == &parameter(Param::bypass) || &p == &parameter(Param::wetonly) ||
           &p == &parameter(Param::splice);
}

void RidoZezeProcessor::applyValues(const te_presets::Values& values, const juce::String& name,
                                    const juce::String& file)
{
    const bool lock = mixLock();
    for (auto* p : listed)
    {
        if (keptOutOfPresets(*p) || (lock && p == &parameter(Param::mix)))
            continue;
        const auto it = values.find(p->getParameterID());
        // A missing or non-finite value falls back to the default, so nothing of the previous
        // sound lingers in a parameter the preset leaves out.
        const bool given = it != values.end() && std::isfinite(it->second);
        setWithGesture(*p, given ? p->convertTo0to1(it->second) : p->getDefaultValue());
    }
    setPreset(name, file);
}

void RidoZezeProcessor::applyFactory(int index)
{
    if (index < 0 || index >= te_presets::kNumPresets)
        return;
    // A factory preset is compared with its own parsed values, so those of an earlier file are
    // dropped.
    userValues.clear();
    applyValues(te_presets::parseFactory(index), te_presets::kPresets[static_cast<size_t>(index)].name, {});
}

int RidoZezeProcessor::factoryIndex() const
{
    const auto now = sessionState();
    // The path is checked first, so a user file that shares a factory preset's name is not taken
    // for it.
    if (now.presetPath().isNotEmpty())
        return -1;
    const auto name = now.presetName();
    for (int i = 0; i < te_presets::kNumPresets; ++i)
        if (name == te_presets::kPresets[static_cast<size_t>(i)].name)
            return i;
    return -1;
}

SessionState RidoZezeProcessor::sessionState() const
{
    // Returning a copy keeps name and path from the same moment together.
    const juce::ScopedLock lock(abLock);
    return session;
}

juce::String RidoZezeProcessor::presetName() const
{
    return sessionState().presetName();
}

void RidoZezeProcessor::setPreset(const juce::String& name, const juce::String& file)
{
    // One lock covers both fields, so no reader sees the new name with the old path.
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
    auto files = userDir().findChildFiles(juce::File::findFiles, false, "*.napreset");
    // Ignores case first and lets case break ties, so names that differ only in case still have a
    // fixed order.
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
    const auto path = sessionState().presetPath();
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

void RidoZezeProcessor::applyUserFile(const juce::File& file)
{
    const auto xml = foreign::parseXmlFile(file);
    // A file that fails these checks leaves parameters, session and userValues as they were.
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
        const auto* p = tree.getParameter(id);
        // Unknown ids are kept but have no effect, since applyValues looks up only listed
        // parameters. If an id repeats, the last finite value wins.
        if (std::isfinite(value) && (p == nullptr || !keptOutOfPresets(*p)))
            values[id] = foreign::toFloat(value);
    }
    userValues = values;
    applyValues(values, file.getFileNameWithoutExtension(), file.getFullPathName());
}

void RidoZezeProcessor::saveUserFile(const juce::File& chosen)
{
    // An empty file means nothing was chosen.
    if (chosen == juce::File())
        return;
    auto name = chosen.getFileName();
    // The last extension is replaced, so "warm.xml" becomes "warm.napreset".
    if (name.containsChar('.'))
        name = name.upToLastOccurrenceOf(".", false, false);
    const auto target = chosen.getSiblingFile(name + ".napreset");

    juce::XmlElement root("NorvePreset");
    root.setAttribute("product", "RidoZeze");
    root.setAttribute("version", "1");
    te_presets::Values values;
    for (auto* p : listed)
    {
        if (keptOutOfPresets(*p))
            continue;
        const auto id = p->getParameterID();
        // Written in real units, because loading converts back to normalised. Mix is written even
        // while locked; the lock matters only when a preset is applied.
        const float value = p->convertFrom0to1(p->getValue());
        auto* param = root.createNewChildElement("param");
        param->setAttribute("id", id);
        param->setAttribute("value", static_cast<double>(value));
        values[id] = value;
    }

    // writeTo goes through a temporary file beside the target and replaces the target only when complete.
    if (!target.getParentDirectory().createDirectory().wasOk() || !root.writeTo(target))
        return;
    // Reached only after a successful write, so a failed save keeps the previous preset as the
    // reference.
    userValues = values;
    setPreset(target.getFileNameWithoutExtension(), target.getFullPathName());
}
