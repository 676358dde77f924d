/*
 * Draws the popup menus itself: background, separators, rows, ticks and sub-menu arrows. The menu
 * first asks for each item's ideal size and later has it drawn. Both steps take their measures
 * from the row height and the same font helper, so the text that was measured fits the row that is
 * drawn. Tick, arrow, margins and font all grow with that height.
 */
#include "ui/MenuLook.h"

#include "ui/Palette.h"
#include "ui/Text.h"

namespace teui
{
MenuLook::MenuLook()
{
    // What the framework still draws itself (the scroll arrows of a long menu) in the same colours.
    setColour(juce::PopupMenu::backgroundColourId, kBack);
    setColour(juce::PopupMenu::textColourId, kText);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, kLit);
    setColour(juce::PopupMenu::highlightedTextColourId, kBack);
}

int MenuLook::rowHeight(int standardItemHeight)
{
    // A height of 0, or any other below 22, gives 22; 33 stays 33.
    return std::max(kMinRow, standardItemHeight);
}

juce::Font MenuLook::itemFont(float row)
{
    // A row of 22 asks for a nominal 19.8, which fontMedium reduces by 0.82 to a height of about
    // 16.2.
    return fontMedium(0.9f * row);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return itemFont((float)kMinRow);
}

void MenuLook::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                  const juce::PopupMenu::Options&)
{
    g.fillAll(kBack);
    g.setColour(kDim.withAlpha(0.6f));
    g.drawRect(0, 0, width, height, 1);
}

void MenuLook::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isHighlighted, const juce::PopupMenu::Item& item,
                                            const juce::PopupMenu::Options&)
{
    const auto r = area.toFloat();
    if (item.isSeparator)
    {
        g.setColour(kDim.withAlpha(0.5f));
        // The line stops half the area's height short of each side: an area 200 wide and 11 high
        // gets a line of 189.
        g.fillRect(r.withSizeKeepingCentre(r.getWidth() - r.getHeight(), 1.0f));
        return;
    }

    // The row stands for the panel's size: 22 at 100 %.
    const float row = r.getHeight();
    const float s = row / (float)kMinRow;
    // A disabled item under the mouse gets no highlight, so its text stays dim on the plain
    // background.
    const bool lit = isHighlighted && item.isEnabled;
    if (lit)
    {
        g.setColour(kLit);
        g.fillRoundedRectangle(r.reduced(2.0f * s, 1.0f * s), 3.0f * s);
    }

    const auto mark = lit ? kBack : kAmberHi;
    if (item.isTicked)
    {
        auto tick = getTickShape(1.0f);
        g.setColour(mark);
        // The tick is fitted, proportions kept, into the square at the row's left end, which the
        // text leaves free.
        g.fillPath(tick, tick.getTransformToScaleToFit(r.withWidth(row).reduced(0.3f * row), true));
    }
    if (item.subMenu != nullptr)
    {
        const auto box = r.withTrimmedLeft(r.getWidth() - row).reduced(0.36f * row);
        juce::Path arrow;
        arrow.addTriangle(box.getX(), box.getY(), box.getRight(), box.getCentreY(), box.getX(),
                          box.getBottom());
        g.setColour(lit ? kBack : kLabel);
        g.fillPath(arrow);
    }

    // One row height stays free on each side, the 2 * row that the ideal width adds; change both
    // together, or long texts no longer fit.
    const auto text = r.reduced(row, 0.0f);
    const auto font = itemFont(row);
    if (lit)
    {
        g.setFont(font);
        g.setColour(kBack);
        g.drawText(item.text, text, juce::Justification::centredLeft, false);
    }
    else
        drawShadowedText(g, item.text, text, juce::Justification::centredLeft, font,
                         item.isEnabled ? kText : kDim, s);
}

void MenuLook::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth,
                                                    int& idealHeight, const juce::PopupMenu::Options&)
{
    const int row = rowHeight(standardMenuItemHeight);
    if (isSeparator)
    {
        idealWidth = row;
        idealHeight = row / 2;
        return;
    }
    idealHeight = row;
    // A column for the tick on the left, one for the sub-menu's arrow on the right.
    idealWidth = juce::GlyphArrangement::getStringWidthInt(itemFont((float)row), text) + 2 * row;
}
} // namespace teui
