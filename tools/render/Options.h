#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// What the command line asks of one run of the renderer.
struct RenderOptions
{
    juce::String input;
    juce::String output;
    juce::String preset; // a factory preset's name, or a user preset file when it ends in .napreset
    juce::String stateFile;
    juce::String saveStateFile;
    std::vector<std::pair<juce::String, float>> settings;
    std::optional<double> tempo;
    int blockSize = 512;
    int outChannels = 0; // 0: as many as the input has
    double tailSeconds = 2.0;
    std::optional<double> bypassFrom;
    juce::String snapshot; // a PNG file for the panel instead of a render
    int snapshotWidth = 1200;
    bool demo = false;
    bool listPresets = false;
    bool listParams = false;
    bool help = false;
};

// Fills options from the arguments; on a bad argument returns the message that names it.
std::optional<juce::String> parseOptions(const juce::StringArray& args, RenderOptions& options);

extern const char* const kRenderUsage;
