#include "plugin/standalone/AudioStart.h"

juce::String preferredAudioDevice()
{
    const std::unique_ptr<juce::AudioIODeviceType> jack(
        juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return {};
    // Without the JACK library or a server the scan finds nothing.
    jack->scanForDevices();
    for (const bool inputs : {false, true})
    {
        const auto clients = jack->getDeviceNames(inputs);
        if (clients.contains("system"))
            return "system";
        if (!clients.isEmpty())
            return clients[0];
    }
    return {};
}
