#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The device the app asks for when no saved choice of the user's opens: a running JACK server,
// connected to its system ports as JACK programs are (or to its first client where it names
// none "system"). Empty where no JACK server runs, which leaves the first audio system that
// has a device, ALSA on Linux.
juce::String preferredAudioDevice();
