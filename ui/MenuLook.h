#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace teui
{
// The editor's popup menus (mode, preset, size) in the panel's colours and medium face. A row is
// the menu's standard item height, which the editor scales with the panel, but never less than
// at 100 %, so the smaller sizes keep a readable menu; the text follows the row.
class MenuLook : public juce::LookAndFeel_V4
{
public:
    static constexpr int kMinRow = 22;

    MenuLook();

    // The height of one item for the menu's standard item height (0: none given).
    static int rowHeight(int standardItemHeight);
    // The items' font for a row of that height.
    static juce::Font itemFont(float row);

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                      const juce::PopupMenu::Item& item,
                                      const juce::PopupMenu::Options& options) override;
    void getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                              int standardMenuItemHeight, int& idealWidth, int& idealHeight,
                                              const juce::PopupMenu::Options& options) override;
};
} // namespace teui
