#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

namespace te_presets
{
struct Preset
{
    const char* category;
    const char* name;
    // Blank-separated "id=value" pairs in real units; every parameter not named takes its default.
    const char* values;
};

// Parameter ID to value in real units.
using Values = std::map<juce::String, float>;

constexpr int kNumPresets = 41;
extern const std::array<Preset, kNumPresets> kPresets;

// Tokens without "=", or starting with it, are skipped; a key given twice keeps the later value.
Values parseValues(const juce::String& text);

// The values of row `index`, which must lie in 0 .. kNumPresets - 1.
Values parseFactory(int index);
} // namespace te_presets
