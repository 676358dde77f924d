#pragma once

#include <juce_core/juce_core.h>

namespace mode_table
{
constexpr int kNoHead = -1;    // "KEEP A HEAD OR THE REVERB ON"
constexpr int kHeadsRule = -2; // "HEADS 1+2, 1+3, ALL: ONLY WITH REVERB"

// For each mode, what a click on HEAD 1, HEAD 2, HEAD 3 and REVERB leads to.
constexpr int kClicks[12][4] = {
    {kNoHead, kHeadsRule, kHeadsRule, 4},
    {kHeadsRule, kNoHead, 3, 5},
    {kHeadsRule, 3, kNoHead, 6},
    {kHeadsRule, 2, 1, 8},
    {11, 7, 9, 0},
    {7, 11, 8, 1},
    {9, 8, 11, 2},
    {5, 4, 10, kHeadsRule},
    {10, 6, 5, 3},
    {6, 10, 4, kHeadsRule},
    {8, 9, 7, kHeadsRule},
    {4, 5, 6, kNoHead},
};

inline juce::String warning(int outcome)
{
    return outcome == kNoHead ? "KEEP A HEAD OR THE REVERB ON" : "HEADS 1+2, 1+3, ALL: ONLY WITH REVERB";
}
} // namespace mode_table
