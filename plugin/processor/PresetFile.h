#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// A user preset file: XML with the root `NorvePreset`, the product's name and the format's version as
// its attributes, and one `param` child per parameter with its ID and its value in real units.
namespace preset_file
{
constexpr const char* kExtension = ".napreset";
constexpr const char* kPattern = "*.napreset";

using Values = std::vector<std::pair<juce::String, double>>;

struct Contents
{
    bool ours = false; // written for this product, not for another of the maker's
    Values values;     // in the file's order; a missing value reads as 0
};

// Nothing when the file does not parse (see foreign::parseXmlFile) or its root, in any letter
// case, is not `NorvePreset`.
std::optional<Contents> read(const juce::File& file);

// Writes through a temporary file beside `file` and replaces it only when complete.
bool write(const juce::File& file, const Values& values);
} // namespace preset_file
