/*
 * Holds the mode selector's table and the questions asked of it, all answerable at compile time.
 * Each query limits the mode first, so an out-of-range value behaves as the nearest end position.
 */
#pragma once

#include <array>

namespace te1
{

// The twelve positions of the mode selector: which heads sound (bit 0 = head 1), and whether the reverb
// does (modes 4 to 11).
constexpr int kNumModes = 12;
// Indexed by mode, as are the names below, so the two must keep the same order. Mask 6 is heads 2
// and 3.
constexpr std::array<int, kNumModes> kModeHeads{1, 2, 4, 6, 1, 2, 4, 3, 6, 5, 7, 0};
constexpr std::array<const char*, kNumModes> kModeNames{"Head 1",
                                                        "Head 2",
                                                        "Head 3",
                                                        "Heads 2+3",
                                                        "Head 1 + Reverb",
                                                        "Head 2 + Reverb",
                                                        "Head 3 + Reverb",
                                                        "Heads 1+2 + Reverb",
                                                        "Heads 2+3 + Reverb",
                                                        "Heads 1+3 + Reverb",
                                                        "All heads + Reverb",
                                                        "Reverb only"};

// The mode a possibly out-of-range value selects.
constexpr int clampMode(int mode)
{
    return mode < 0 ? 0 : mode > kNumModes - 1 ? kNumModes - 1 : mode;
}

constexpr bool modeHasHead(int mode, int head)
{
    // The shift comes before the mask: mode 3 gives 6 >> 1 & 1 = 1 for head index 1. The head
    // counts from 0 and is not limited here.
    return (kModeHeads[static_cast<std::size_t>(clampMode(mode))] >> head & 1) != 0;
}

constexpr bool modeHasReverb(int mode)
{
    return clampMode(mode) > 3;
}

// From 0 in mode 11 to 3 in mode 10, so a caller that divides by it must allow for zero.
constexpr int modeHeadCount(int mode)
{
    return int{modeHasHead(mode, 0)} + int{modeHasHead(mode, 1)} + int{modeHasHead(mode, 2)};
}

} // namespace te1
