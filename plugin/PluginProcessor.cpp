#include "plugin/PluginProcessor.h"

#include "plugin/PluginEditor.h"

#include <limits>

RidoZezeProcessor::RidoZezeProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      tree(*this, nullptr, "RidoZeze", layout())
{
    for (size_t i = 0; i < kIds.size(); ++i)
    {
        auto* parameter = tree.getParameter(kIds[i]);
        jassert(parameter != nullptr);
        liveValues[i] = tree.getRawParameterValue(kIds[i]);
        defaults[i] = parameter->convertFrom0to1(parameter->getDefaultValue());
    }

    bypass = dynamic_cast<juce::AudioParameterBool*>(tree.getParameter("bypass"));

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (ranged->isAutomatable() && ranged != bypass && ranged->getParameterID() != "splice")
                listed.add(ranged);

    storedSlot = sound();
    later.callable = [this]
    {
        inGesture = false;
        abMark();
    };
    addListener(this);
}

RidoZezeProcessor::~RidoZezeProcessor()
{
    removeListener(this);
    later.cancelPendingUpdate();
    later.callable = nullptr;
    history.clear();
}

const juce::String RidoZezeProcessor::getName() const
{
    return "Korvane";
}

bool RidoZezeProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (in == juce::AudioChannelSet::mono())
        return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    if (in == juce::AudioChannelSet::stereo())
        return out == juce::AudioChannelSet::stereo();
    return false;
}

double RidoZezeProcessor::getTailLengthSeconds() const
{
    // An Audio Unit host takes infinity as "no tail"; a day and a second keeps it listening.
    if (wrapperType == wrapperType_AudioUnit)
        return 86401.0;
    return std::numeric_limits<double>::infinity();
}

juce::AudioProcessorParameter* RidoZezeProcessor::getBypassParameter() const
{
    return bypass;
}

juce::AudioProcessorEditor* RidoZezeProcessor::createEditor()
{
    return new RidoZezeEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RidoZezeProcessor();
}
