/*
 * Named ARGB constants, all opaque; widgets that need a fainter tone derive it with withAlpha.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's colours, shared by the editor and every widget.
namespace teui
{
inline const juce::Colour kBack{0xFF101114};
inline const juce::Colour kText{0xFFF4F7FA};
inline const juce::Colour kLabel{0xFFDFE6EE};
inline const juce::Colour kDim{0xFF8D99A6};
inline const juce::Colour kAmber{0xFFEFC000};
inline const juce::Colour kAmberHi{0xFFFFD83A};
inline const juce::Colour kRed{0xFFFF4D4D};
inline const juce::Colour kLit{0xFFFF7418};
inline const juce::Colour kLamp{0xFF5DFF6E};
inline const juce::Colour kPowerOn{0xFF3FD25A};
// These two repeat the values of kAmber and kAmberHi, so a change to one pair leaves the other as
// it was.
inline const juce::Colour kTeal{0xFFEFC000};
inline const juce::Colour kTealHi{0xFFFFD83A};
} // namespace teui
