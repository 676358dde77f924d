/*
 * Works the editor as a user would, with simulated clicks, releases and slider moves, and checks
 * the parameters and session behind it. Clicks write to the processor at once, while the button
 * lights follow at the next tick, so a test ticks between a change and a look at the lights. Menus
 * and links are collected in `menus` and `links`, and a test answers a menu by calling its `done`
 * with an item number.
 */
#include "EditorFixture.h"
#include "ModeTable.h"
#include "plugin/editor/PresetMenu.h"
#include "plugin/processor/ControlWrites.h"
#include "ui/ModeRules.h"

class EditorControls : public EditorTest
{
protected:
    void setMode(int mode)
    {
        set("mode", static_cast<float>(mode));
        // The head buttons light from the mode at a tick, so this brings them up to date before a
        // click.
        tick();
    }
};

TEST_F(EditorControls, HeadButtonClicksReachTheSelectorsModesOrShowAWarning)
{
    for (int mode = 0; mode < 12; ++mode)
        for (int b = 0; b < 4; ++b)
        {
            setMode(mode);
            // Clears the last round's warning, which could otherwise be taken for this click's.
            editor->warnText = {};
            // Relies on the three heads and the reverb having consecutive button numbers, in the
            // column order of kClicks.
            click(button(Editor::head1Button + b));
            // Zero or more is the mode the click leads to; a negative value is the code of the
            // warning that takes its place.
            const int outcome = mode_table::kClicks[mode][b];
            const auto where = "mode " + std::to_string(mode) + ", button " + std::to_string(b);
            if (outcome >= 0)
            {
                EXPECT_EQ(real("mode"), static_cast<float>(outcome)) << where;
                EXPECT_TRUE(editor->warnText.isEmpty()) << where;
            }
            else
            {
                EXPECT_EQ(real("mode"), static_cast<float>(mode)) << where;
                EXPECT_EQ(editor->warnText, mode_table::warning(outcome)) << where;
            }
            // A head button lights from the mode at the next tick, never by its own click.
            tick();
            const int shown = outcome >= 0 ? outcome : mode;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(button(Editor::head1Button + k).getToggleState(), teui::modeHasHead(shown, k))
                    << where;
            EXPECT_EQ(button(Editor::reverbButton).getToggleState(), teui::modeHasReverb(shown)) << where;
        }
}

TEST_F(EditorControls, WarningLastsTwoPointEightSecondsAndANewOneRestartsIt)
{
    // In mode 0 head 1 plays alone, so switching it off would leave nothing and adding head 2
    // would need the reverb: two different warnings.
    setMode(0);
    click(button(Editor::head1Button));
    ASSERT_EQ(editor->warnText, "KEEP A HEAD OR THE REVERB ON");
    tick(2000.0);
    click(button(Editor::head2Button));
    EXPECT_EQ(editor->warnText, "HEADS 1+2, 1+3, ALL: ONLY WITH REVERB");
    // This is 4790 ms after the first warning but 2790 after the second, so the text stands
    // because the time restarted; 20 more make 2810, past the 2800 limit.
    tick(2790.0);
    EXPECT_FALSE(editor->warnText.isEmpty());
    tick(20.0);
    EXPECT_TRUE(editor->warnText.isEmpty());
}

TEST_F(EditorControls, ReleaseOverTheModeFieldOpensTheModeMenuAndItsChoiceSetsTheMode)
{
    setMode(8);
    const auto field = editor->modeFieldBounds().toFloat();
    const auto knob = editor->knob(Param::treble).getBounds().getCentre().toFloat();
    // A drag from a knob that ends over the field is a knob turn, not a click on the field.
    editor->mouseUp(mouse(*editor, field.getCentre(), knob));
    editor->mouseUp(mouse(*editor, knob, knob));
    EXPECT_TRUE(menus.empty());

    editor->mouseUp(mouse(*editor, field.getCentre(), field.getCentre()));
    ASSERT_EQ(menus.size(), 1u);
    juce::PopupMenu::MenuItemIterator it(menus[0].menu);
    int items = 0, ticked = 0;
    while (it.next())
    {
        ++items;
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }
    EXPECT_EQ(items, 12);
    // Item numbers are the mode plus one, since JUCE returns 0 for a dismissed menu; mode 8 is
    // item 9.
    EXPECT_EQ(ticked, 9);

    GestureCounter gestures(p);
    menus[0].done(9); // the mode already selected
    EXPECT_EQ(gestures.begun, 0);
    menus[0].done(0); // dismissed
    EXPECT_EQ(real("mode"), 8.0f);
    menus[0].done(12);
    EXPECT_EQ(real("mode"), 11.0f);
    EXPECT_EQ(gestures.begun, 1);

    // `menus` outlives the editor, so its callback can still be called; item 1 would set mode 0 if
    // it were obeyed.
    editor.reset();
    menus[0].done(1); // answered after the window closed
    EXPECT_EQ(real("mode"), 11.0f);
}

TEST_F(EditorControls, MoveSpliceFlipsOnEachPressAndNeverLights)
{
    const float first = real("splice");
    click(button(Editor::spliceButton));
    tick();
    EXPECT_NE(real("splice"), first);
    EXPECT_FALSE(button(Editor::spliceButton).isLit());
    click(button(Editor::spliceButton));
    tick();
    EXPECT_EQ(real("splice"), first);
    EXPECT_FALSE(button(Editor::spliceButton).isLit());
}

TEST_F(EditorControls, PowerTurnsTheEffectOffAndGoesDarkAtTheNextTick)
{
    // The button is lit while bypass is 0, the reverse of the parameter it writes.
    ASSERT_TRUE(button(Editor::powerButton).isLit());
    click(button(Editor::powerButton));
    EXPECT_EQ(real("bypass"), 1.0f);
    tick();
    EXPECT_FALSE(button(Editor::powerButton).isLit());
    click(button(Editor::powerButton));
    EXPECT_EQ(real("bypass"), 0.0f);
    tick();
    EXPECT_TRUE(button(Editor::powerButton).isLit());
}

TEST_F(EditorControls, TapeButtonsChooseTheAgeAndTheWornTapeOnAWornTapeStartsNoGesture)
{
    ASSERT_EQ(real("age"), 1.0f);
    GestureCounter gestures(p);
    click(button(Editor::wornTapeButton));
    // Age is 1 already, so a gesture here would tell the host of a change that is none.
    EXPECT_EQ(gestures.begun, 0);
    click(button(Editor::oldTapeButton));
    EXPECT_EQ(real("age"), 2.0f);
    EXPECT_EQ(gestures.begun, 1);
    tick();
    EXPECT_FALSE(button(Editor::newTapeButton).getToggleState());
    EXPECT_FALSE(button(Editor::wornTapeButton).getToggleState());
    EXPECT_TRUE(button(Editor::oldTapeButton).getToggleState());
}

TEST_F(EditorControls, SwitchesKnobsAndFadersMoveTheirParameters)
{
    click(button(Editor::syncButton));
    EXPECT_EQ(real("sync"), 1.0f);
    click(button(Editor::echoInButton));
    EXPECT_EQ(real("echoin"), 0.0f);
    click(button(Editor::wetOnlyButton));
    EXPECT_EQ(real("wetonly"), 1.0f);

    // In the order of knobs[1] to knobs[13]; knobs[0], rate or note, is tried at the end.
    const char* const ids[] = {"feedback", "echo",  "reverb", "bass", "treble", "wowdepth", "lowcut",
                               "highcut",  "input", "output", "mix",  "duck",   "duckrel"};
    for (size_t i = 0; i < std::size(ids); ++i)
    {
        auto& knob = editor->knobs[i + 1];
        // A point 30% up the range, so a knob from 0 to 10 goes to 3. The synchronous notification
        // below lets the parameter be read straight after the move.
        const double target = knob.getMinimum() + 0.3 * (knob.getMaximum() - knob.getMinimum());
        knob.setValue(target, juce::sendNotificationSync);
        EXPECT_NEAR(real(ids[i]), target, 1e-3 * (knob.getMaximum() - knob.getMinimum())) << ids[i];
    }
    editor->faders[0].setValue(-40.0, juce::sendNotificationSync);
    editor->faders[1].setValue(25.0, juce::sendNotificationSync);
    EXPECT_NEAR(real("echopan"), -40.0f, 1e-3f);
    EXPECT_NEAR(real("revpan"), 25.0f, 1e-3f);

    // In sync the first knob is the note knob.
    tick();
    // Needs the tick above: that is when the editor takes up that sync is on and hands the knob
    // over to the note.
    editor->knob(Param::rate).setValue(7.0, juce::sendNotificationSync);
    EXPECT_EQ(real("note"), 7.0f);
}

TEST_F(EditorControls, SlotCopyUndoAndRedoButtonsActOnTheProcessor)
{
    turn("feedback", 8.0f);
    click(button(Editor::bButton));
    EXPECT_EQ(p.session().activeSlot(), 1);
    tick();
    EXPECT_TRUE(button(Editor::bButton).getToggleState());
    EXPECT_FALSE(button(Editor::aButton).getToggleState());
    EXPECT_NE(real("feedback"), 8.0f);

    // Copies the active slot B over A, so A's 8 must be gone when it is selected again.
    click(button(Editor::copyButton));
    turn("feedback", 2.0f);
    click(button(Editor::aButton));
    EXPECT_EQ(p.session().activeSlot(), 0);
    EXPECT_NE(real("feedback"), 8.0f) << "the copy replaced A's settings";

    tick();
    // Switching slots is an undo step of its own, so undo returns to B and redo to A.
    ASSERT_TRUE(button(Editor::undoButton).isEnabled());
    click(button(Editor::undoButton));
    EXPECT_EQ(p.session().activeSlot(), 1);
    tick();
    ASSERT_TRUE(button(Editor::redoButton).isEnabled());
    click(button(Editor::redoButton));
    EXPECT_EQ(p.session().activeSlot(), 0);
}

TEST_F(EditorControls, LockClickKeepsTheMixOutOfTheNextPreset)
{
    p.presets().applyFactory(3);
    tick();
    ASSERT_FALSE(editor->mixLock.getToggleState());
    click(editor->mixLock);
    EXPECT_TRUE(p.session().mixLock());
    // Turned while locked, so 90 is the mix the next preset has to leave alone.
    turn("mix", 90.0f);
    p.presets().applyFactory(8);
    EXPECT_EQ(real("mix"), 90.0f);
    click(editor->mixLock);
    EXPECT_FALSE(p.session().mixLock());
}

TEST_F(EditorControls, LogoOpensTheLinkOnAPlainClickOnlyAndShowsTheHand)
{
    const auto logo = editor->logoBounds().getCentre();
    const auto elsewhere = editor->logoBounds().getBottomRight().translated(5.0f, 5.0f);

    editor->mouseMove(mouse(*editor, logo, logo));
    EXPECT_TRUE(editor->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    editor->mouseMove(mouse(*editor, elsewhere, elsewhere));
    EXPECT_TRUE(editor->getMouseCursor() == juce::MouseCursor::NormalCursor);

    editor->mouseDown(mouse(*editor, logo, logo, juce::ModifierKeys::rightButtonModifier));
    // Ctrl with the left button counts as a popup click on macOS, so like the right button it must
    // not open the link.
    editor->mouseDown(mouse(*editor, logo, logo,
                            juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    editor->mouseDown(mouse(*editor, elsewhere, elsewhere));
    EXPECT_TRUE(links.isEmpty());
    editor->mouseDown(mouse(*editor, logo, logo));
    EXPECT_EQ(links, juce::StringArray(Editor::kLogoLink));
}

TEST_F(EditorControls, PresetBoxArrowsStepAndItsNameOpensTheMenu)
{
    auto& box = editor->presetBox;
    const float y = static_cast<float>(box.getHeight()) / 2.0f;
    // 5 pixels in from either end falls on an arrow. The step back reaches preset 40 and the step
    // forward from there returns to Default.
    click(box, juce::Point<float>(5.0f, y));
    EXPECT_EQ(p.session().presetName(), te_presets::kPresets[40].name);
    click(box, juce::Point<float>(static_cast<float>(box.getWidth()) - 5.0f, y));
    EXPECT_EQ(p.session().presetName(), "Default");
    EXPECT_TRUE(menus.empty());

    click(box);
    ASSERT_EQ(menus.size(), 1u);
    menus[0].done(24);
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
    tick();
    EXPECT_EQ(box.name, "Dub Spiral");

    // A release outside the box does nothing.
    const auto e = mouse(box, {-10.0f, y}, {5.0f, y});
    // The press at x = 5 was on the back arrow, so it is the release point that decides.
    box.mouseUp(e);
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");

    // `box` refers into the editor and must not be used after this.
    editor.reset();
    menus[0].done(2);
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
}

TEST_F(EditorControls, LoadAnswerLoadsOnlyAnExistingFile)
{
    p.presets().applyFactory(6);
    // Saved without an extension and found again below as Mine.napreset.
    p.presets().saveUserFile(PresetLibrary::folder().getChildFile("Mine"));
    p.presets().applyFactory(2);
    editor->loadChosen(PresetLibrary::folder());
    editor->loadChosen(PresetLibrary::folder().getChildFile("Missing.napreset"));
    // An empty File is what a cancelled JUCE file chooser gives; a folder and a missing file are
    // ignored like it.
    editor->loadChosen({});
    EXPECT_EQ(p.presets().factoryIndex(), 2);
    editor->loadChosen(PresetLibrary::folder().getChildFile("Mine.napreset"));
    EXPECT_EQ(p.session().presetName(), "Mine");
}

TEST_F(EditorControls, EveryControlCarriesItsTooltip)
{
    for (auto* child : editor->getChildren())
    {
        auto* tip = dynamic_cast<juce::TooltipClient*>(child);
        // Children that are no TooltipClient are passed over, so the loop covers just those able
        // to show a tip.
        if (tip != nullptr)
        {
            EXPECT_TRUE(tip->getTooltip().isNotEmpty()) << child->getTitle();
        }
    }
    EXPECT_EQ(editor->knob(Param::echo).getTooltip(), "Echo level.");
    EXPECT_EQ(button(Editor::undoButton).getTooltip(), "Undo the last change");
    EXPECT_EQ(editor->mixLock.getTooltip(), "MIX LOCK: presets keep this mix");
    EXPECT_EQ(editor->presetBox.getTooltip(), "Presets: click for the list, arrows step through them");
    EXPECT_TRUE(button(Editor::head3Button).getTooltip().startsWith("Head 3, the longest echo."));
}
