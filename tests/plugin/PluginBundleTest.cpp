// Loads the built bundles the way hosts do: the VST3 through JUCE's own VST3
// hosting, the LV2 through lilv's command-line tools.
#include "plugin/processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Output is read to its end before the wait, since a child that fills its pipe would otherwise
// stall with nobody reading. The 30 s limit therefore applies only once the output has ended. A
// command that cannot start gives an empty string, which fails the callers' `contains` checks.
juce::String run(const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(30000);
    return output;
}

juce::StringArray expectedNames()
{
    // Names come from a live processor, so a renamed or added parameter needs no second list here.
    RidoZezeProcessor reference;
    juce::StringArray names;
    for (auto* p : reference.getParameters())
        names.add(p->getName(100));
    return names;
}
} // namespace

TEST(Vst3Bundle, LoadsInJuceHostWithAllParametersAndProcesses)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, KORVANE_VST3_BUNDLE);
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0]->name, "Korvane");
    EXPECT_FALSE(types[0]->isInstrument);

    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;

    RidoZezeProcessor reference;
    const auto& hosted = instance->getParameters();
    const auto& ours = reference.getParameters();
    // The count is fixed before the loop, so a parameter added or dropped by the wrapper fails
    // here rather than as shifted names.
    ASSERT_EQ(hosted.size(), 25);
    for (int i = 0; i < hosted.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(hosted[i]->getName(100), ours[i]->getName(100));
        // Both processors are untouched, so this compares default values as well as the way they
        // are written as text.
        EXPECT_EQ(hosted[i]->getCurrentValueAsText(), ours[i]->getCurrentValueAsText());
    }
    ASSERT_NE(instance->getBypassParameter(), nullptr);
    EXPECT_EQ(instance->getBypassParameter()->getName(100), "Bypass");

    instance->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample(ch, i, 0.25f * std::sin(0.05f * (float)i));
    juce::MidiBuffer midi;
    instance->processBlock(buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    instance->releaseResources();
}

TEST(Lv2Bundle, LilvListsThePluginWithAllItsParameters)
{
    const juce::File bundle(KORVANE_LV2_BUNDLE);
    ASSERT_TRUE(bundle.isDirectory());
    // LV2_PATH lists folders that contain bundles, hence the parent. Passing it through `env` sets
    // it for the child process alone.
    const auto lv2Path = "LV2_PATH=" + bundle.getParentDirectory().getFullPathName();

    const auto info = run({"env", lv2Path, "lv2info", "urn:norve-audio:korvane"});
    EXPECT_TRUE(info.contains("Name:              Korvane")) << info;
    EXPECT_TRUE(info.contains("libKorvane.so")) << info;

    // Every parameter is a control port, the bypass being the host's own enable port; the ports
    // follow the wrapper's fixed ones in the processor's order.
    juce::StringArray names;
    for (const auto& line : juce::StringArray::fromLines(info))
        if (line.trim().startsWith("Name:") && !line.startsWith("Name:"))
            names.add(line.fromFirstOccurrenceOf("Name:", false, false).trim());
    auto expected = expectedNames();
    expected.removeString("Bypass");
    ASSERT_GE(names.size(), expected.size());
    // Leading names belong to the wrapper's ports: 30 found against 24 expected would drop the
    // first 6. The size assertion above keeps this count from going negative.
    names.removeRange(0, names.size() - expected.size());
    EXPECT_EQ(names.joinIntoString("|"), expected.joinIntoString("|"));
    EXPECT_TRUE(info.contains("Symbol:      enabled")) << info;
}
