/*
 * Builds the processor and answers the host's basic questions about it. The constructor creates
 * the parameter tree, then caches pointers, live values and defaults so that later code needs no
 * lookup by id. The order of its steps matters, since later ones use the tables filled by earlier
 * ones.
 */
#include "plugin/PluginProcessor.h"

#include "plugin/PluginEditor.h"

#include <limits>

RidoZezeProcessor::RidoZezeProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      tree(*this, nullptr, "RidoZeze", layout())
{
    // Filled first, because parameter(), used further down, depends on this table.
    for (const auto& r : kParameters)
    {
        parameters[static_cast<size_t>(r.param)] = tree.getParameter(r.id);
        jassert(parameters[static_cast<size_t>(r.param)] != nullptr);
    }
    for (size_t i = 0; i < kIds.size(); ++i)
    {
        const auto& p = *tree.getParameter(kIds[i]);
        liveValues[i] = tree.getRawParameterValue(kIds[i]);
        // Kept in real units like the raw values beside it, so that one can stand in for the
        // other.
        defaults[i] = p.convertFrom0to1(p.getDefaultValue());
    }

    bypass = dynamic_cast<juce::AudioParameterBool*>(&parameter(Param::bypass));

    // The order of listed is also the index order of a stored slot's values, so it is complete
    // before the first sound is taken.
    for (const auto& r : kParameters)
        if (r.param != Param::bypass && r.param != Param::splice && r.param != Param::antialias)
            listed.add(&parameter(r.param));

    storedSlot = sound();
    later.callable = [this]
    {
        inGesture = false;
        abMark();
    };
    // Done last, so that no callback reaches a half-built object.
    addListener(this);
}

RidoZezeProcessor::~RidoZezeProcessor()
{
    // Listening stops before the pending update is cancelled, so no parameter callback can follow
    // the cancel.
    removeListener(this);
    later.cancelPendingUpdate();
}

const juce::String RidoZezeProcessor::getName() const
{
    return "Korvane";
}

bool RidoZezeProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Mono may widen to stereo, but stereo input is not accepted with mono output.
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

float RidoZezeProcessor::value(Param p) const
{
    const auto& q = parameter(p);
    return q.convertFrom0to1(q.getValue());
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
