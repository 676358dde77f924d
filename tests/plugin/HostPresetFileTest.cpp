// The .vstpreset files the build writes, loaded into the built VST3 through the framework's
// VST3 hosting as a host's preset browser loads them.
#include "plugin/processor/PluginProcessor.h"
#include "tools/hostpresets/HostPresets.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct PresetLoader : juce::ExtensionsVisitor
{
    explicit PresetLoader(const juce::File& file) { file.loadFileAsData(data); }
    void visitVST3Client(const VST3Client& client) override { loaded = client.setPreset(data); }
    juce::MemoryBlock data;
    bool loaded = false;
};

std::unique_ptr<juce::AudioPluginInstance> hostedVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, KORVANE_VST3_BUNDLE);
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
}

// The plug-in's own saved state, out of the hosted instance's state: what the component holds
// once the file is loaded, read without waiting for the host's copies of the values to catch up.
std::unique_ptr<juce::XmlElement> componentState(juce::AudioProcessor& instance)
{
    juce::MemoryBlock hosted, component;
    instance.getStateInformation(hosted);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hosted.getData(), (int)hosted.getSize());
    if (xml == nullptr || xml->getChildByName("IComponent") == nullptr ||
        !component.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(component.getData(), (int)component.getSize());
}

juce::File presetFile(int index)
{
    return juce::File(KORVANE_VST3_PRESETS)
        .getChildFile(host_presets::fileName(te_presets::kPresets[(size_t)index].name) + ".vstpreset");
}

// Each parameter of the state holds the factory value of the preset, or its default where the
// preset names none; those of leftAlone hold what they were given there instead.
void expectFactoryValues(const juce::XmlElement& state, int index,
                         const std::map<juce::String, float>& leftAlone = {})
{
    const auto& preset = te_presets::kPresets[(size_t)index];
    EXPECT_EQ(state.getStringAttribute("preset"), preset.name);
    const auto values = te_presets::parseFactory(index);
    RidoZezeProcessor reference;
    for (auto* p : reference.getParameters())
    {
        auto* ours = dynamic_cast<juce::RangedAudioParameter*>(p);
        ASSERT_NE(ours, nullptr);
        const auto id = ours->getParameterID();
        const auto it = values.find(id);
        const auto kept = leftAlone.find(id);
        const auto* stored = state.getChildByAttribute("id", id);
        ASSERT_NE(stored, nullptr) << id;
        // Float values stored as doubles: exact to a float's precision.
        const float expected = kept != leftAlone.end() ? kept->second
                               : it != values.end()    ? it->second
                                                       : ours->convertFrom0to1(ours->getDefaultValue());
        EXPECT_NEAR(stored->getDoubleAttribute("value"), expected, 1e-6 * std::max(1.0f, std::abs(expected)))
            << preset.name << " " << id;
    }
}
} // namespace

TEST(Vst3PresetFiles, EveryFactoryPresetHasOneFileInThePluginsFolder)
{
    const juce::File folder(KORVANE_VST3_PRESETS);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true, "*").size(), te_presets::kNumPresets);
    for (const auto& preset : te_presets::kPresets)
    {
        EXPECT_TRUE(folder.getChildFile(host_presets::fileName(preset.name) + ".vstpreset").existsAsFile())
            << preset.name;
    }
}

// Loaded one after another into one instance, so each file must set what the one before changed.
TEST(Vst3PresetFiles, EachFileLoadsTheFactoryValuesAndNamesItsPreset)
{
    const auto instance = hostedVst3();
    ASSERT_NE(instance, nullptr);

    // Backwards, so that Default comes after presets that moved every knob it resets.
    for (int i = te_presets::kNumPresets - 1; i >= 0; --i)
    {
        const auto& preset = te_presets::kPresets[(size_t)i];
        PresetLoader loader(presetFile(i));
        instance->getExtensions(loader);
        ASSERT_TRUE(loader.loaded) << preset.name;

        const auto state = componentState(*instance);
        ASSERT_NE(state, nullptr) << preset.name;
        expectFactoryValues(*state, i);
    }
}

// Presets leave these as they are: switched on first, they stay on.
TEST(Vst3PresetFiles, AFileLeavesWhatPresetsDoNotCarryAndSetsTheRest)
{
    const auto instance = hostedVst3();
    ASSERT_NE(instance, nullptr);
    const std::map<juce::String, float> leftAlone{{row(Param::antialias).id, 1.0f},
                                                  {row(Param::wetonly).id, 1.0f}};
    for (auto* p : instance->getParameters())
        for (const auto& [id, value] : leftAlone)
            if (p->getName(1024) == findRow(id)->name)
                p->setValueNotifyingHost(value);
    // The host hands the values to the component with the next block.
    instance->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock(buffer, midi);
    const auto before = componentState(*instance);
    ASSERT_NE(before, nullptr);
    for (const auto& [id, value] : leftAlone)
    {
        const auto* e = before->getChildByAttribute("id", id);
        ASSERT_NE(e, nullptr) << id;
        ASSERT_EQ(e->getDoubleAttribute("value"), value) << id;
    }

    const int last = te_presets::kNumPresets - 1;
    PresetLoader loader(presetFile(last));
    instance->getExtensions(loader);
    ASSERT_TRUE(loader.loaded);
    const auto state = componentState(*instance);
    ASSERT_NE(state, nullptr);
    expectFactoryValues(*state, last, leftAlone);
}
