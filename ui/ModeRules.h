#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace teui
{
// The twelve positions of the mode selector: which heads sound (bit 0 = head 1) and whether the reverb does.
constexpr int kNumModes = 12;
extern const std::array<const char*, kNumModes> kModeText;
constexpr std::array<std::int32_t, kNumModes> kModeHeads{1, 2, 4, 6, 1, 2, 4, 3, 6, 5, 7, 0};
constexpr std::array<std::uint8_t, kNumModes> kModeRev{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};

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
