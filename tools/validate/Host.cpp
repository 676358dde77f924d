/*
 * Loads one plug-in bundle through a JUCE plug-in format, creates instances from it and drives
 * their parameters and preparation. A scan has to succeed first, because creating an instance
 * dereferences the description that the scan stores. Scanning, creating, preparing and destroying
 * go through one helper that runs them on the message thread while the caller waits. The parameter
 * map reads IDs, ranges and defaults from a processor of its own and translates them into what the
 * hosted format exposes.
 */
#include "tools/validate/Host.h"

void onMessageThread(const std::function<void()>& call)
{
    auto* mm = juce::MessageManager::getInstance();
    // Posting and waiting on the message thread itself would block the very thread that has to run
    // the call, so there it runs directly.
    if (mm->isThisTheMessageThread())
    {
        call();
        return;
    }
    juce::WaitableEvent finished;
    // The captures by reference hold because this frame stays alive until the event is signalled.
    // The message loop has to be running, since the wait has no timeout.
    mm->callAsync(
        [&]
        {
            call();
            finished.signal();
        });
    finished.wait();
}

void InstanceDeleter::operator()(juce::AudioPluginInstance* instance) const
{
    onMessageThread([instance] { delete instance; });
}

Host::Host(std::unique_ptr<juce::AudioPluginFormat> f, juce::File b)
    : format(std::move(f)), bundleFile(std::move(b))
{
}

juce::String Host::scan()
{
    if (!bundleFile.exists())
        return "no bundle at " + bundleFile.getFullPathName();
    juce::OwnedArray<juce::PluginDescription> types;
    onMessageThread(
        [&]
        {
            if (isVst3())
                format->findAllTypesForFile(types, bundleFile.getFullPathName());
            else
                // LV2 plug-ins are found by URI among the bundles on the search path.
                for (const auto& id : format->searchPathsForPlugins(
                         juce::FileSearchPath(bundleFile.getParentDirectory().getFullPathName()), false))
                    format->findAllTypesForFile(types, id);
        });
    // The LV2 search covers the bundle's parent directory, so neighbours can be listed too and the
    // name decides. Of several matches the last one is kept.
    for (auto* t : types)
        if (t->name == "Korvane")
            found = std::make_unique<juce::PluginDescription>(*t);
    if (found == nullptr)
        return juce::String(types.size()) + " plug-ins found in the bundle, none named Korvane";
    return {};
}

Instance Host::create(double sampleRate, int blockSize, juce::String* error)
{
    Instance instance;
    juce::String message;
    onMessageThread(
        [&] {
            // Moving the raw pointer into Instance attaches the deleter that destroys it on the
            // message thread. A refusal leaves the instance null and the reason in the message.
            instance.reset(
                format->createInstanceFromDescription(*found, sampleRate, blockSize, message).release());
        });
    if (error != nullptr)
        *error = message;
    return instance;
}

ParameterMap::ParameterMap()
{
    // An ID's position in this list doubles as its hosted index in VST3, so that lookup relies on
    // the cast skipping no parameter.
    for (auto* p : reference.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            ids.add(ranged->getParameterID());
}

juce::AudioProcessorParameter* ParameterMap::find(juce::AudioPluginInstance& instance,
                                                  const juce::String& id) const
{
    const auto& hosted = instance.getParameters();
    // An unknown ID gives index -1, for which the JUCE array returns null.
    if (instance.getPluginDescription().pluginFormatName == "VST3")
        return hosted[ids.indexOf(id)];
    // In LV2 the bypass is the host's own enable port, which the host presents as its bypass.
    if (reference.getBypassParameter() == reference.tree.getParameter(id))
        return instance.getBypassParameter();
    // The colon makes the whole last part match: "mix" finds an ID ending in ":mix" but not one
    // ending in ":premix".
    for (auto* p : hosted)
        if (auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
            if (h->getParameterID().endsWith(":" + id))
                return p;
    return nullptr;
}

float ParameterMap::normalised(juce::AudioPluginInstance& instance, const juce::String& id, float real) const
{
    const auto* ours = reference.tree.getParameter(id);
    if (instance.getPluginDescription().pluginFormatName == "VST3")
        return ours->convertTo0to1(real);
    // Any skew is left out here: in a range of 20 to 20000, the value 1000 becomes 980 / 19980,
    // about 0.049.
    const auto& range = ours->getNormalisableRange();
    return (real - range.start) / (range.end - range.start);
}

juce::StringArray ParameterMap::names() const
{
    juce::StringArray n;
    for (auto* p : reference.getParameters())
        n.add(p->getName(100));
    return n;
}

void ParameterMap::set(juce::AudioPluginInstance& instance, const juce::String& id, float real) const
{
    if (auto* p = find(instance, id))
        p->setValue(normalised(instance, id, real));
}

void ParameterMap::setDefaults(juce::AudioPluginInstance& instance) const
{
    // LV2 adds the host's own enable port as a bypass of its own.
    if (auto* hostBypass = instance.getBypassParameter())
        hostBypass->setValue(0.0f);
    for (const auto& id : ids)
    {
        // The default comes normalised while set takes real units, so it is converted back first
        // and then normalised the way the hosted format needs.
        const auto* ours = reference.tree.getParameter(id);
        set(instance, id, ours->convertFrom0to1(ours->getDefaultValue()));
    }
}

juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}

bool prepare(juce::AudioPluginInstance& instance, double sampleRate, int maxBlock,
             const juce::AudioProcessor::BusesLayout* layout)
{
    bool accepted = true;
    onMessageThread(
        [&]
        {
            instance.releaseResources();
            if (layout != nullptr)
                accepted = instance.setBusesLayout(*layout);
            instance.setRateAndBufferSizeDetails(sampleRate, maxBlock);
            instance.prepareToPlay(sampleRate, maxBlock);
        });
    // A refused layout does not stop the preparation, so only this result tells the caller about
    // it. Without a layout it is true.
    return accepted;
}
