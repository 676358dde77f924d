/*
 * Turns selector values and button clicks into modes, taking names, heads and reverb flags from
 * the engine's tables; it keeps no state of its own.
 */
#include "ui/ModeRules.h"

namespace teui
{
juce::String modeText(int mode)
{
    return juce::String(te1::kModeNames[static_cast<size_t>(te1::clampMode(mode))]).toUpperCase();
}

int modeFromValue(float value)
{
    return juce::jlimit(0, kNumModes - 1, juce::roundToInt(value));
}

bool modeHasHead(int mode, int head)
{
    return te1::modeHasHead(mode, head);
}

bool modeHasReverb(int mode)
{
    return te1::modeHasReverb(mode);
}

HeadClick clickHeadButton(int mode, int button)
{
    // The mode indexes the table unclamped, so it must already be valid, as the result of
    // modeFromValue is.
    auto heads = te1::kModeHeads[static_cast<size_t>(mode)];
    bool reverb = modeHasReverb(mode);
    if (button == kReverbButton)
        reverb = !reverb;
    else
        heads ^= 1 << button;

    // Head combinations in bit order (none, 1, 2, 1+2, 3, 1+3, 2+3, all): the mode without and with the
    // reverb; -1 where the selector has no such position.
    constexpr int without[8] = {-1, 0, 1, -1, 2, -1, 3, -1};
    // Heads 1+2 give index 3: mode 7 with the reverb, but -1 once a click turns the reverb off.
    constexpr int with[8] = {11, 4, 5, 7, 6, 9, 8, 10};
    const int reached = (reverb ? with : without)[heads];
    if (reached >= 0)
        return {reached, {}};
    return {-1, heads == 0 ? "KEEP A HEAD OR THE REVERB ON" : "HEADS 1+2, 1+3, ALL: ONLY WITH REVERB"};
}

juce::PopupMenu modeMenu(int mode)
{
    juce::PopupMenu menu;
    // IDs start at 1 because a dismissed menu reports 0.
    for (int i = 0; i < kNumModes; ++i)
        menu.addItem(i + 1, juce::String(i + 1) + "    " + modeText(i), true, i == mode);
    return menu;
}
} // namespace teui
