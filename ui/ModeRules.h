#pragma once

#include "engine/Modes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace teui
{
// The twelve positions of the mode selector, as the engine defines them.
using te1::kNumModes;
// A mode's name as the panel prints it.
juce::String modeText(int mode);

constexpr int kReverbButton = 3;

// The mode a `mode` value in real units selects: rounded, then clamped to the selector's positions.
int modeFromValue(float value);

bool modeHasHead(int mode, int head);
bool modeHasReverb(int mode);

// What a click on a head button (0 to 2) or the REVERB button (3) leads to: a mode, or, where the
// selector has no such combination, a warning and no mode (-1).
struct HeadClick
{
    int mode = -1;
    juce::String warning;
};
HeadClick clickHeadButton(int mode, int button);

// The selector's positions numbered 1 to 12 (item IDs alike), the current one ticked.
juce::PopupMenu modeMenu(int mode);
} // namespace teui
