// Writes the factory presets into the LV2 bundle or a VST3 preset folder at build time.
#include "tools/hostpresets/HostPresets.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <stdexcept>

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    // Any other number of arguments leaves the mode empty and ends in the usage message, so
    // argv[2] is read below just when it exists.
    const juce::String mode = argc == 3 ? argv[1] : "";
    if (mode != "--lv2" && mode != "--vst3" && mode != "--values")
    {
        std::cerr
            << "usage: korvane-host-presets --lv2 BUNDLE | --vst3 PRESET_FOLDER | --values PRESET_NAME\n";
        return 2;
    }
    try
    {
        // Relative paths start from the working directory and absolute ones are taken as they are.
        // With --values the argument is a preset's name, and this file goes unused.
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
        if (mode == "--values")
            std::cout << host_presets::values(argv[2]);
        else if (mode == "--lv2")
            host_presets::writeLv2(target);
        else
            host_presets::writeVst3(target);
    }
    catch (const std::exception& e)
    {
        std::cerr << "korvane-host-presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
