/*
 * Opens real editors on a fresh processor and checks the size they take, where their children land
 * and what the size menu offers. The processor's session is the link between editors: opening
 * reads the stored width from it, and every resize checked here writes the width back, so a later
 * editor on the same processor opens at the last size. The scale is the width over 1200, and the
 * height is a third of the width.
 */
#include "plugin/editor/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Editor = RidoZezeEditor;

// createEditor() hands over a raw pointer that the caller owns, and the cast relies on it being a
// RidoZezeEditor. The editor works on `p`, so callers declare the processor first and the editor
// is destroyed before it.
std::unique_ptr<Editor> openEditor(RidoZezeProcessor& p)
{
    return std::unique_ptr<Editor>(static_cast<Editor*>(p.createEditor()));
}

} // namespace

// The limits are inclusive: 600 and 2400 are taken as stored. A width outside them is not clamped
// to the nearest limit but dropped for 1200, so 500 and 2500 both open at 1200.
TEST(EditorLayout, OpensAtTheStoredWidthOnlyWithinTheLimitsAndDoesNotWriteIt)
{
    struct Case
    {
        std::optional<int> stored;
        int width;
    };
    for (const auto& c : {Case{std::nullopt, 1200}, Case{1800, 1800}, Case{500, 1200}, Case{2500, 1200},
                          Case{600, 600}, Case{2400, 2400}})
    {
        RidoZezeProcessor p;
        if (c.stored)
            p.session().setEditorWidth(*c.stored);
        const auto editor = openEditor(p);
        const auto what = c.stored ? juce::String(*c.stored) : juce::String("none");
        EXPECT_EQ(editor->getWidth(), c.width) << what;
        EXPECT_EQ(editor->getHeight(), c.width / 3) << what;
        // Both sides are optionals, so "none" must stay empty and a rejected 500 must stay 500,
        // although the editor opened at 1200.
        EXPECT_TRUE(p.session().state().editorWidth == c.stored)
            << "opening the editor must not write its width";
    }
}

TEST(EditorLayout, ChildrenSitAtTheirScaledPlaces)
{
    RidoZezeProcessor p;
    const auto e = openEditor(p);
    struct Case
    {
        // The child is held by reference, so its bounds are read after setSize() has laid the
        // panel out, not when the table was built.
        int width;
        juce::Component& child;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        {1200, e->knob(Param::rate), {67, 134, 132, 132}},
        {1200, e->buttons[Editor::head1Button], {52, 49, 174, 26}},
        {1200, e->knob(Param::highcut), {982, 228, 112, 87}},
        {1200, e->faders[1], {607, 282, 120, 28}},
        {1200, e->outputMeter, {52, 356, 360, 22}},
        {1200, e->mixLock, {796, 320, 26, 26}},
        {1200, e->buttons[Editor::powerButton], {1097, 329, 59, 29}},
        {1200, e->buttons[Editor::sizeButton], {840, 11, 62, 28}},
        {1800, e->buttons[Editor::head1Button], {78, 74, 261, 40}},
        {1800, e->knob(Param::rate), {101, 201, 198, 198}},
        {1800, e->knob(Param::feedback), {375, 201, 198, 198}},
        {1800, e->inputMeter, {77, 488, 531, 31}},
        {600, e->buttons[Editor::redoButton], {568, 6, 11, 14}},
    };
    for (const auto& c : cases)
    {
        // One editor goes through all the cases, so this also covers growing to 1800 and shrinking
        // to 600 after an earlier layout. At 1800 the rate knob's 132 px square becomes 198 px.
        e->setSize(c.width, c.width / 3);
        EXPECT_EQ(c.child.getBounds(), c.bounds) << c.child.getTitle() << " at width " << c.width;
    }
}

TEST(EditorLayout, EveryWidgetFollowsTheScale)
{
    RidoZezeProcessor p;
    const auto e = openEditor(p);
    e->setSize(1800, 600);
    EXPECT_FLOAT_EQ(e->uiScale, 1.5f);
    for (const auto& k : e->knobs)
        EXPECT_FLOAT_EQ(k.scale, 1.5f) << k.label;
    for (const auto& f : e->faders)
        EXPECT_FLOAT_EQ(f.scale, 1.5f);
    for (const auto& b : e->buttons)
        EXPECT_FLOAT_EQ(b.scale, 1.5f) << b.text;
    EXPECT_FLOAT_EQ(e->mixLock.scale, 1.5f);
    EXPECT_FLOAT_EQ(e->inputMeter.scale, 1.5f);
    EXPECT_FLOAT_EQ(e->outputMeter.scale, 1.5f);
    EXPECT_EQ(e->buttons[Editor::sizeButton].text, "150 %");
}

TEST(EditorLayout, ResizingKeepsTheShapeWithinTheLimitsAndStoresTheWidth)
{
    RidoZezeProcessor p;
    const auto e = openEditor(p);
    struct Case
    {
        // A request of the right shape is clamped: 3000 becomes 2400 and 300 becomes 600. The last
        // one, 1500 by 400, is too wide for its height, and the height wins: 3 * 400 = 1200.
        juce::Rectangle<int> asked;
        int width, height;
    };
    // As the corner resizer and the host ask for sizes: through the editor's constrainer.
    for (const auto& c : {Case{{0, 0, 3000, 1000}, 2400, 800}, Case{{0, 0, 300, 100}, 600, 200},
                          Case{{0, 0, 1500, 500}, 1500, 500}, Case{{0, 0, 1500, 400}, 1200, 400}})
    {
        e->setBoundsConstrained(c.asked);
        EXPECT_EQ(e->getWidth(), c.width) << c.asked.toString();
        EXPECT_EQ(e->getHeight(), c.height) << c.asked.toString();
        EXPECT_EQ(p.session().editorWidth(), c.width);
    }
}

TEST(EditorLayout, ReopensAtTheLastSize)
{
    RidoZezeProcessor p;
    // The first editor is a temporary and is gone at the end of this statement, so 1500 can reach
    // the second one only through the session.
    openEditor(p)->setSize(1500, 500);
    EXPECT_EQ(openEditor(p)->getWidth(), 1500);
}

TEST(EditorSizeMenu, TicksTheItemNearestTheWidthAndChoosingOneResizes)
{
    RidoZezeProcessor p;
    const auto e = openEditor(p);
    // The menu is built anew at each call, because the ticks show the width at the time of
    // building.
    const auto ticked = [&e]
    {
        juce::StringArray items;
        const auto menu = e->sizeMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().isTicked)
                items.add(it.getItem().text);
        return items;
    };

    juce::StringArray all;
    const auto menu = e->sizeMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        all.add(juce::String(it.getItem().itemID) + ":" + it.getItem().text);
    // The entry "0:" is the separator, which has neither an id nor a text.
    EXPECT_EQ(all.joinIntoString(","), "1:50 %,2:75 %,3:100 %,4:125 %,5:150 %,6:200 %,0:,7:Anti-aliasing");

    EXPECT_EQ(ticked(), juce::StringArray("100 %"));
    e->setSize(1212, 404); // 101 %
    EXPECT_EQ(ticked(), juce::StringArray("100 %"));
    e->setSize(1230, 410); // 102.5 %, no item
    EXPECT_TRUE(ticked().isEmpty());

    // The argument is a percentage: 75 % of 1200 by 400 is 900 by 300.
    e->chooseSize(75);
    EXPECT_EQ(e->getBounds(), juce::Rectangle<int>(0, 0, 900, 300));
    EXPECT_EQ(e->buttons[Editor::sizeButton].text, "75 %");
    EXPECT_EQ(ticked(), juce::StringArray("75 %"));
    EXPECT_EQ(p.session().editorWidth(), 900);
}

TEST(EditorSizeMenu, ItsAntialiasingItemShowsAndTurnsTheSwitch)
{
    RidoZezeProcessor p;
    const auto e = openEditor(p);
    const auto antialiasTicked = [&e]
    {
        const auto menu = e->sizeMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == "Anti-aliasing")
                return it.getItem().isTicked;
        // Without this a renamed or lost item would pass for an unticked one.
        ADD_FAILURE() << "no Anti-aliasing item";
        return false;
    };
    // getValue() is normalised to 0..1, so a switch is on from one half upwards.
    const auto on = [&p] { return p.parameter(Param::antialias).getValue() >= 0.5f; };

    EXPECT_FALSE(antialiasTicked());
    e->sizeMenuChosen(7);
    EXPECT_TRUE(on());
    EXPECT_TRUE(antialiasTicked());
    EXPECT_EQ(e->getWidth(), 1200) << "the window keeps its size";
    e->sizeMenuChosen(0);
    EXPECT_TRUE(on()) << "a menu closed without a choice changes nothing";
    e->sizeMenuChosen(7);
    EXPECT_FALSE(on());
    EXPECT_FALSE(antialiasTicked());
}
