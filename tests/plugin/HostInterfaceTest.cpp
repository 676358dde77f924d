/*
 * Checks what the processor tells a host before any audio runs: the bus layouts it accepts, its
 * name, MIDI and program answers, its bypass parameter and its tail length. Each test builds its
 * own processor, and the tail test also changes framework-wide wrapper settings, which it must put
 * back.
 */
#include "plugin/processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf(const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}
} // namespace

TEST(HostInterface, AcceptsMonoToMonoOrStereoAndStereoToStereoOnly)
{
    RidoZezeProcessor p;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::disabled(), Set::mono(), false},
        {Set::createLCR(), Set::createLCR(), false},
        {Set::stereo(), Set::quadraphonic(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.isBusesLayoutSupported(layoutOf(c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // Here the layout has no input bus at all, unlike the disabled buses above, which are present
    // but carry no channels.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add(Set::stereo());
    EXPECT_FALSE(p.isBusesLayoutSupported(noInput));
}

TEST(HostInterface, AnswersNameMidiProgramsAndBypass)
{
    RidoZezeProcessor p;
    EXPECT_EQ(p.getName(), "Korvane");
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "");
    p.setCurrentProgram(0);
    p.changeProgramName(0, "renamed");
    EXPECT_EQ(p.getProgramName(0), "");
    // Ruling out null first keeps the next comparison from passing on two null pointers.
    ASSERT_NE(p.getBypassParameter(), nullptr);
    EXPECT_EQ(p.getBypassParameter(), p.tree.getParameter("bypass"));
    EXPECT_EQ(p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(p.getMainBusNumOutputChannels(), 2);
}

TEST(HostInterface, TailIsADayAndASecondForAudioUnitsAndEndlessElsewhere)
{
    RidoZezeProcessor standalone;
    EXPECT_TRUE(std::isinf(standalone.getTailLengthSeconds()));

    // A processor takes its wrapper type while it is constructed, so both settings come before the
    // constructor and are reset right after it, or later tests would also run as Audio Units. The
    // expected tail is 24 * 3600 + 1 = 86401 seconds.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AudioUnit;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AudioUnit);
    RidoZezeProcessor audioUnit;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    EXPECT_EQ(audioUnit.getTailLengthSeconds(), 86401.0);
}
