#pragma once

#include "plugin/processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Runs the call on the message thread and waits for it, as a host's control code would.
void onMessageThread(const std::function<void()>& call);

// A hosted instance that is always destroyed on the message thread.
struct InstanceDeleter
{
    void operator()(juce::AudioPluginInstance* instance) const;
};
using Instance = std::unique_ptr<juce::AudioPluginInstance, InstanceDeleter>;

// One built bundle of one plug-in format, reached only through JUCE's hosting of that format.
class Host
{
public:
    Host(std::unique_ptr<juce::AudioPluginFormat> format, juce::File bundle);

    // Finds the plug-in in the bundle; the reason when it cannot.
    juce::String scan();

    juce::String formatName() const { return format->getName(); }
    const juce::File& bundle() const { return bundleFile; }
    const juce::PluginDescription& description() const { return *found; }

    // A new instance, not yet prepared; null when the format refuses.
    Instance create(double sampleRate = 48000.0, int blockSize = 512, juce::String* error = nullptr);

    // The VST3 wrapper reports the processor's answers; a format may carry only some of them.
    bool isVst3() const { return formatName() == "VST3"; }

private:
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::File bundleFile;
    std::unique_ptr<juce::PluginDescription> found;
};

// The parameters of the processor in the host's order, for their IDs, ranges and defaults.
class ParameterMap
{
public:
    ParameterMap();

    int size() const { return ids.size(); }
    const juce::String& idAt(int index) const { return ids.getReference(index); }
    juce::StringArray names() const;

    // The hosted parameter with our ID: VST3 keeps our order, LV2 names each by URI.
    juce::AudioProcessorParameter* find(juce::AudioPluginInstance& instance, const juce::String& id) const;
    // A value in real units as the hosted parameter's normalised value: VST3 keeps our
    // ranges, LV2 spreads every control linearly between its ends.
    float normalised(juce::AudioPluginInstance& instance, const juce::String& id, float real) const;

    // Sets a hosted parameter from a value in real units, as automation would.
    void set(juce::AudioPluginInstance& instance, const juce::String& id, float real) const;
    void setDefaults(juce::AudioPluginInstance& instance) const;

private:
    RidoZezeProcessor reference;
    juce::StringArray ids;
};

juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

// releaseResources, layout (when given), prepareToPlay: what a host does before it starts.
bool prepare(juce::AudioPluginInstance& instance, double sampleRate, int maxBlock,
             const juce::AudioProcessor::BusesLayout* layout = nullptr);
