#include "ui/ModeRules.h"
#include "GestureCounter.h"
#include "ProcessorFixture.h"
#include "plugin/ControlWrites.h"

namespace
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
} // namespace

TEST(ModeRules, HeadButtonsReachOnlyTheSelectorsPositionsAndWarnOtherwise)
{
    for (int mode = 0; mode < 12; ++mode)
        for (int button = 0; button < 4; ++button)
        {
            const auto click = teui::clickHeadButton(mode, button);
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
                EXPECT_EQ(click.warning, expected == kNoHead ? "KEEP A HEAD OR THE REVERB ON"
                                                             : "HEADS 1+2, 1+3, ALL: ONLY WITH REVERB")
                    << where;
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
        EXPECT_EQ(item.itemID, n + 1);
        EXPECT_EQ(item.text, juce::String(n + 1) + "    " + teui::kModeText[static_cast<size_t>(n)]);
        EXPECT_EQ(item.isTicked, n == 8) << item.text;
        EXPECT_TRUE(item.isEnabled);
        ++n;
    }
    EXPECT_EQ(n, 12);
    EXPECT_EQ(juce::String(teui::kModeText[0]), "HEAD 1");
    EXPECT_EQ(juce::String(teui::kModeText[11]), "REVERB ONLY");
}

class ChoiceWrites : public ProcessorTest
{
};

TEST_F(ChoiceWrites, ChoiceIsOneGestureAndNoneWhenItIsAlreadySet)
{
    GestureCounter gestures(p);
    setChoice(p.tree, "mode", 7);
    EXPECT_EQ(real("mode"), 7.0f);
    EXPECT_EQ(gestures.begun, 1);
    setChoice(p.tree, "mode", 7);
    EXPECT_EQ(gestures.begun, 1);
    setChoice(p.tree, "nosuchparameter", 1);
    EXPECT_EQ(gestures.begun, 1);
}

TEST_F(ChoiceWrites, SwitchToggleFlipsAndFlipsBack)
{
    GestureCounter gestures(p);
    const float first = real("splice");
    toggleSwitch(p.tree, "splice");
    EXPECT_NE(real("splice"), first);
    toggleSwitch(p.tree, "splice");
    EXPECT_EQ(real("splice"), first);
    EXPECT_EQ(gestures.begun, 2);
}
