/*
 * Checks the rules that tie the twelve modes to the head and reverb buttons, the lamps and the
 * mode menu, and then the writes that carry a choice to a parameter. The rules are plain functions
 * compared with tables, so they need no processor; the write tests use one and count the gestures
 * it reports.
 */
#include "ui/ModeRules.h"
#include "GestureCounter.h"
#include "ModeTable.h"
#include "ProcessorFixture.h"
#include "plugin/processor/ControlWrites.h"

using namespace mode_table;

TEST(ModeRules, HeadButtonsReachOnlyTheSelectorsPositionsAndWarnOtherwise)
{
    for (int mode = 0; mode < 12; ++mode)
        for (int button = 0; button < 4; ++button)
        {
            const auto click = teui::clickHeadButton(mode, button);
            // A table entry of zero or more is the mode to go to, and a negative one names a
            // warning. In mode 3, heads 2 and 3, button 1 switches head 2 off and leads to mode 2.
            const int expected = kClicks[mode][button];
            const auto where = "mode " + std::to_string(mode) + ", button " + std::to_string(button);
            if (expected >= 0)
            {
                EXPECT_EQ(click.mode, expected) << where;
                EXPECT_TRUE(click.warning.isEmpty()) << where;
            }
            else
            {
                EXPECT_EQ(click.mode, -1) << where;
                EXPECT_EQ(click.warning, warning(expected)) << where;
            }
        }
}

TEST(ModeRules, LampsFollowTheModesHeadsAndReverb)
{
    // Heads 1..3 and reverb lit in each mode, in the selector's order.
    const char* const lit[12] = {"1000", "0100", "0010", "0110", "1001", "0101",
                                 "0011", "1101", "0111", "1011", "1111", "0001"};
    for (int mode = 0; mode < 12; ++mode)
    {
        juce::String shown;
        for (int head = 0; head < 3; ++head)
            shown << (teui::modeHasHead(mode, head) ? "1" : "0");
        shown << (teui::modeHasReverb(mode) ? "1" : "0");
        EXPECT_EQ(shown, lit[mode]) << "mode " << mode;
    }
}

TEST(ModeRules, ModeValueIsRoundedAndClampedToTheSelector)
{
    // Rounding comes with clamping: 11.7 would round to 12, one past the last mode, and must give
    // 11.
    EXPECT_EQ(teui::modeFromValue(4.4f), 4);
    EXPECT_EQ(teui::modeFromValue(4.6f), 5);
    EXPECT_EQ(teui::modeFromValue(-3.0f), 0);
    EXPECT_EQ(teui::modeFromValue(11.7f), 11);
}

TEST(ModeRules, MenuNumbersTheTwelvePositionsAndTicksTheCurrentOne)
{
    const auto menu = teui::modeMenu(8);
    juce::PopupMenu::MenuItemIterator it(menu);
    int n = 0;
    while (it.next())
    {
        const auto& item = it.getItem();
        // Ids start at 1 because a popup menu reports 0 when nothing was chosen; mode 8 is
        // therefore item 9.
        EXPECT_EQ(item.itemID, n + 1);
        EXPECT_EQ(item.text, juce::String(n + 1) + "    " + teui::modeText(n));
        EXPECT_EQ(item.isTicked, n == 8) << item.text;
        EXPECT_TRUE(item.isEnabled);
        ++n;
    }
    // Without this count, an empty menu would pass the loop unchecked.
    EXPECT_EQ(n, 12);
    EXPECT_EQ(teui::modeText(0), "HEAD 1");
    EXPECT_EQ(teui::modeText(11), "REVERB ONLY");
}

class ChoiceWrites : public ProcessorTest
{
};

TEST_F(ChoiceWrites, ChoiceIsOneGestureAndNoneWhenItIsAlreadySet)
{
    // The counter is a local, so it stops listening before the fixture's processor is destroyed.
    GestureCounter gestures(p);
    setChoice(param("mode"), 7);
    EXPECT_EQ(real("mode"), 7.0f);
    EXPECT_EQ(gestures.begun, 1);
    // Writing the value already held must not begin a second gesture.
    setChoice(param("mode"), 7);
    EXPECT_EQ(gestures.begun, 1);
}

TEST_F(ChoiceWrites, SwitchToggleFlipsAndFlipsBack)
{
    GestureCounter gestures(p);
    const float first = real("splice");
    toggleSwitch(param("splice"));
    EXPECT_NE(real("splice"), first);
    toggleSwitch(param("splice"));
    EXPECT_EQ(real("splice"), first);
    EXPECT_EQ(gestures.begun, 2);
}
