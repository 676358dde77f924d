/*
 * Works the controls as a user, a host or a screen reader would and checks what reaches the
 * parameters. Mouse events are built by hand and passed straight to the components' handlers, so
 * no window or message loop takes part. A right-click leaves its menu in the fixture's `menus`,
 * where a test reads the items and answers through `done`. Results are read back from the
 * parameters, and a GestureCounter tells whether the host was told of a change, and how often.
 */
#include "EditorFixture.h"
#include "ui/ModeRules.h"

#include <gtest/gtest.h>

namespace
{
const auto kLeft = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
// The button's bit stays set next to shift, since a drag with shift held reports both.
const auto kShift =
    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// A wheel event at its own time: the framework drops a second one at the same instant.
juce::MouseEvent wheelEvent(juce::Component& c, juce::ModifierKeys mods, int ms)
{
    const auto at = c.getLocalBounds().getCentre().toFloat();
    // Callers give each event its own `ms`; 1 and 2 are enough to make two events distinct.
    const auto time = juce::Time(1000000 + ms);
    return {juce::Desktop::getInstance().getMainMouseSource(),
            at,
            mods,
            1.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &c,
            &c,
            time,
            at,
            time,
            0,
            false};
}

// Lists the top level only, so a submenu shows as its own title. Separators have no text and are
// written as "--" to keep their place visible.
juce::StringArray itemTexts(const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.add(it.getItem().isSeparator ? juce::String("--") : it.getItem().text);
    return texts;
}

// Lists a component before its children and goes all the way down, the starting component
// included.
void collect(juce::Component& c, juce::Array<juce::Component*>& all)
{
    all.add(&c);
    for (auto* child : c.getChildren())
        collect(*child, all);
}

// The host's own items for a parameter, as a VST3 host hands them over; it counts what it is asked.
struct FakeHost : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        // Keeps a reference to the host's counter, so the FakeHost must outlive the menus it hands
        // out.
        explicit Menu(int& counter) : chosen(counter) {}
        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            // The action captures the counter itself and not this Menu, so it still works in a
            // copy of the popup after the Menu is gone.
            juce::PopupMenu menu, learn;
            menu.addItem("Show automation", [&counter = chosen] { ++counter; });
            learn.addItem("Learn", [] {});
            menu.addSubMenu("MIDI", learn);
            return menu;
        }
        void showNativeMenu(juce::Point<int>) const override {}
        int& chosen;
    };

    std::unique_ptr<juce::HostProvidedContextMenu>
    getContextMenuForParameter(const juce::AudioProcessorParameter* p) const override
    {
        // The interface makes this method const, so the record of what was asked and the counter
        // are mutable.
        asked.push_back(p);
        return std::make_unique<Menu>(chosen);
    }

    mutable std::vector<const juce::AudioProcessorParameter*> asked;
    mutable int chosen = 0;
};
} // namespace

// Adds the gestures these tests repeat: a whole drag, a menu opened and answered, and a search for
// components that would take the keyboard.
class EditorValues : public EditorTest
{
protected:
    teui::Knob& knob(Param q) { return editor->knob(q); }

    // A press at the control's centre, a move of `by` with `mods` held, and the release.
    static void drag(juce::Slider& s, juce::Point<float> by, juce::ModifierKeys mods)
    {
        // The press position stays the same in all three events while the current one moves by
        // `by`. Upwards is a negative y, and up turns a knob higher.
        const auto from = s.getLocalBounds().getCentre().toFloat();
        s.mouseDown(mouse(s, from, from, mods));
        s.mouseDrag(mouse(s, from + by, from, mods));
        s.mouseUp(mouse(s, from + by, from, mods));
    }

    // Opens the menu of `slot` by a right-click and answers it with `item`.
    void choose(Param q, int item)
    {
        // The slot is looked up from the parameter at each call. The assertion below leaves only
        // this helper when no menu opened, so the test itself carries on.
        auto& s = editor->slider(editor->sliderSlot(q));
        const auto at = s.getLocalBounds().getCentre().toFloat();
        s.mouseDown(mouse(s, at, at, juce::ModifierKeys::rightButtonModifier));
        ASSERT_FALSE(menus.empty());
        menus.back().done(item);
    }

    // A component counts if it wants focus or would grab it on a click; either would take keys
    // away from the host.
    juce::Array<juce::Component*> wantingKeys()
    {
        juce::Array<juce::Component*> all, wanting;
        collect(*editor, all);
        for (auto* c : all)
            if (c->getWantsKeyboardFocus() || c->getMouseClickGrabsKeyboardFocus())
                wanting.add(c);
        return wanting;
    }
};

TEST_F(EditorValues, ShiftDragsKnobsAndFadersAtATenthOfThePaceAndLettingGoOfShiftCarriesOn)
{
    auto& feedback = knob(Param::feedback);
    drag(feedback, {0.0f, -22.0f}, kLeft);
    // FEEDBACK starts at its default of 3.0 and spans 0 to 10, so 22 of 220 px make 1.0, and 0.1
    // with shift.
    const double plain = feedback.getValue() - 3.0;
    feedback.setValue(3.0, juce::sendNotificationSync);
    drag(feedback, {0.0f, -22.0f}, kShift);
    // 220 px turn the knob over its range: 22 px are one tenth of it; float parameters hold 1e-5.
    EXPECT_NEAR(plain, 1.0, 1e-4);
    EXPECT_NEAR(feedback.getValue() - 3.0, 0.1, 1e-4);

    // Up 11 plain, 22 with shift, 11 plain: 0.5 + 0.1 + 0.5.
    feedback.setValue(3.0, juce::sendNotificationSync);
    // The positions are measured from the press, at 11, 33 and 44 px up, while shift comes and
    // goes in between. If releasing shift rescaled the whole way at the plain pace, 44 px would
    // add 2.0 and end at 5.0 instead of 4.1.
    const auto from = feedback.getLocalBounds().getCentre().toFloat();
    feedback.mouseDown(mouse(feedback, from, from));
    feedback.mouseDrag(mouse(feedback, from.translated(0.0f, -11.0f), from));
    feedback.mouseDrag(mouse(feedback, from.translated(0.0f, -33.0f), from, kShift));
    feedback.mouseDrag(mouse(feedback, from.translated(0.0f, -44.0f), from));
    feedback.mouseUp(mouse(feedback, from.translated(0.0f, -44.0f), from));
    EXPECT_NEAR(feedback.getValue(), 4.1, 1e-4);
    EXPECT_NEAR(real("feedback"), 4.1f, 1e-4f);

    auto& pan = editor->faders[0];
    editor->setSize(1200, 400);
    // The press has to land on the thumb at value 0, so that the value comes from the 40 px of
    // travel and not from a jump to the pointer.
    const auto thumb = juce::Point<float>((float)pan.getPositionOfValue(0.0), (float)pan.getHeight() / 2.0f);
    const auto dragThumb = [&](juce::ModifierKeys mods)
    {
        pan.setValue(0.0, juce::sendNotificationSync);
        pan.mouseDown(mouse(pan, thumb, thumb, mods));
        pan.mouseDrag(mouse(pan, thumb.translated(40.0f, 0.0f), thumb, mods));
        pan.mouseUp(mouse(pan, thumb.translated(40.0f, 0.0f), thumb, mods));
        return pan.getValue();
    };
    const double plainPan = dragThumb(kLeft);
    // Makes sure that the plain drag moved far enough for a tenth of it to mean something.
    ASSERT_GT(plainPan, 20.0);
    EXPECT_NEAR(dragThumb(kShift), plainPan / 10.0, 1e-3);
}

TEST_F(EditorValues, ShiftWheelTurnsAKnobATenthOfAPlainWheelStep)
{
    auto& echo = knob(Param::echo);
    const juce::MouseWheelDetails notch{0.0f, 0.1f, false, false, false};
    echo.mouseWheelMove(wheelEvent(echo, {}, 1), notch);
    const double plain = echo.getValue() - 5.0;
    echo.mouseWheelMove(wheelEvent(echo, juce::ModifierKeys::shiftModifier, 2), notch);
    EXPECT_GT(plain, 0.1);
    // The second step starts where the first ended, so the plain step is subtracted as well,
    // leaving only what the shifted notch added.
    EXPECT_NEAR(echo.getValue() - 5.0 - plain, plain / 10.0, 1e-4);
}

TEST_F(EditorValues, RightOrControlClickOpensTheControlsMenuAndMovesNothing)
{
    for (const auto mods :
         {juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
          juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)})
    {
        menus.clear();
        GestureCounter gestures(p);
        // The helper moves 40 px after the press, which with the plain left button would add about
        // 1.8. The value must stay at 3.0 and no gesture may begin.
        drag(knob(Param::feedback), {0.0f, -40.0f}, mods);
        EXPECT_EQ(real("feedback"), 3.0f);
        EXPECT_EQ(gestures.begun, 0);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(itemTexts(menus[0].menu),
                  juce::StringArray({"FEEDBACK: 3.0", "Type a value...", "Default"}));
        // The first item shows the control's name and present value. It is disabled, so it cannot
        // be chosen as an answer.
        juce::PopupMenu::MenuItemIterator first(menus[0].menu);
        ASSERT_TRUE(first.next());
        EXPECT_FALSE(first.getItem().isEnabled) << "the value is a caption, not a choice";
    }

    menus.clear();
    const auto pan = editor->faders[1].getLocalBounds().getCentre().toFloat();
    editor->faders[1].mouseDown(mouse(editor->faders[1], pan, pan, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(itemTexts(menus[0].menu)[0], "REVERB PAN: C");
}

TEST_F(EditorValues, DefaultInTheMenuAndADoubleClickReturnAControlToItsDefault)
{
    turn("mix", 80.0f);
    // Created after the turn, so it counts only the gesture made by the menu's Default item.
    GestureCounter gestures(p);
    choose(Param::mix, Editor::defaultItem);
    EXPECT_EQ(real("mix"), 50.0f);
    EXPECT_EQ(gestures.begun, 1);

    for (size_t slot = 0; slot < Editor::kNumSliders; ++slot)
    {
        auto& s = editor->slider(slot);
        auto& parameter = p.parameter(editor->sliderParam(slot));
        s.setValue(s.getMinimum() + 0.9 * (s.getMaximum() - s.getMinimum()), juce::sendNotificationSync);
        // If 90 % of the travel happened to be the default, the double-click would prove nothing,
        // so such a slot fails here.
        ASSERT_NE(parameter.getValue(), parameter.getDefaultValue()) << slot;
        const auto at = s.getLocalBounds().getCentre().toFloat();
        s.mouseDoubleClick(mouse(s, at, at));
        EXPECT_NEAR(parameter.getValue(), parameter.getDefaultValue(), 1e-6f) << s.getTitle();
    }
}

TEST_F(EditorValues, HostsItemsForTheControlsParameterFollowThePanelsOwn)
{
    FakeHost host;
    // The editor keeps a plain pointer to the host. The host is a local and goes away before the
    // fixture's editor, which is why the test clears the pointer at its end.
    editor->setHostContext(&host);
    set("sync", 1.0f);
    // The tick swaps the rate knob over to the note parameter; only then does its menu ask the
    // host about the note.
    tick();
    const auto at = knob(Param::rate).getLocalBounds().getCentre().toFloat();
    knob(Param::rate).mouseDown(mouse(knob(Param::rate), at, at, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], &p.parameter(Param::note)) << "in sync the knob is the note's";
    EXPECT_EQ(itemTexts(menus[0].menu).joinIntoString("|"),
              "NOTE: 1/4 - 1/2 - 2/3|Type a value...|Default|--|Show automation|MIDI");

    // Runs the host's action by hand, as choosing the item would, to show that it survived the
    // copy into the panel's menu.
    for (juce::PopupMenu::MenuItemIterator it(menus[0].menu); it.next();)
        if (it.getItem().text == "Show automation")
            it.getItem().action();
    EXPECT_EQ(host.chosen, 1);
    // A host's item answers the menu with 0, which must leave the note alone.
    menus[0].done(0);
    EXPECT_EQ(real("note"), 4.0f);
    editor->setHostContext(nullptr);
}

TEST_F(EditorValues, TypedValueWithAUnitIsOneUndoStepAndTheFieldHoldsTheKeysOnlyWhileOpen)
{
    auto& field = editor->valueField;
    choose(Param::duckrel, Editor::typeItem);
    ASSERT_TRUE(field.isOpen());
    // The field opens with the value as the panel writes it, unit included.
    EXPECT_EQ(field.getText(), "250 ms");
    EXPECT_TRUE(field.getBounds().intersects(knob(Param::duckrel).getBounds()));
    // While it is open the field must be the only component that takes keys, and after the return
    // key there must be none.
    EXPECT_EQ(wantingKeys(), juce::Array<juce::Component*>({&field}));

    GestureCounter gestures(p);
    // The unit is read in either case and converted: 0.5 s is stored as 500 ms.
    field.setText("0.5 S");
    field.onReturnKey();
    EXPECT_FALSE(field.isOpen());
    EXPECT_TRUE(wantingKeys().isEmpty());
    EXPECT_NEAR(real("duckrel"), 500.0f, 0.01f);
    EXPECT_EQ(gestures.begun, 1);

    p.history().flushPendingMark();
    p.history().undo();
    EXPECT_NEAR(real("duckrel"), 250.0f, 0.01f);
    // One undo brings 250 ms back and leaves nothing further, so neither opening the field nor
    // typing in it added a step of its own.
    EXPECT_FALSE(p.history().canUndo()) << "the typed value was one step";
}

TEST_F(EditorValues, TextTheParameterCannotTakeKeepsTheFieldOpenAndEscapeOrAClickElsewhereCancels)
{
    auto& field = editor->valueField;
    GestureCounter gestures(p);
    choose(Param::feedback, Editor::typeItem);
    // 12 lies outside 0 to 10. The field stays open for another try, and the reason appears in the
    // mode field.
    field.setText("12");
    field.onReturnKey();
    EXPECT_TRUE(field.isOpen());
    EXPECT_EQ(editor->modeFieldText(), "feedback must be within 0 .. 10: 12");

    field.setText("7");
    field.onEscapeKey();
    EXPECT_FALSE(field.isOpen());
    EXPECT_TRUE(wantingKeys().isEmpty());

    // The editor hears the presses on its children.
    choose(Param::feedback, Editor::typeItem);
    field.setText("7");
    const auto inField = field.getLocalBounds().getCentre().toFloat();
    // The event is made on the child but given to the editor, which tells from the event's
    // component whether the press was inside the field. A press in the field keeps it open; one on
    // the copy button closes it and drops the 7.
    editor->mouseDown(mouse(field, inField, inField));
    EXPECT_TRUE(field.isOpen());
    const auto onCopy = button(Editor::copyButton).getLocalBounds().getCentre().toFloat();
    editor->mouseDown(mouse(button(Editor::copyButton), onCopy, onCopy));
    EXPECT_FALSE(field.isOpen());
    EXPECT_EQ(real("feedback"), 3.0f);
    // Covers the whole test: refused text, escape and a click elsewhere must none of them begin a
    // gesture or move the value.
    EXPECT_EQ(gestures.begun, 0);
}

TEST_F(EditorValues, ScreenReadersHearRolesRangesAndTheModeField)
{
    for (size_t slot = 0; slot < Editor::kNumSliders; ++slot)
    {
        auto& s = editor->slider(slot);
        // Each call makes a new handler that the caller owns. It refers to its control, so the
        // control must outlive it.
        const auto handler = s.createAccessibilityHandler();
        const auto& r = row(editor->sliderParam(slot));
        EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::slider) << s.getTitle();
        ASSERT_NE(handler->getValueInterface(), nullptr);
        // The range is given in the parameter's real units, from the start to the end of its table
        // row, and not as 0 to 1.
        const auto range = handler->getValueInterface()->getRange();
        EXPECT_NEAR(range.getMinimumValue(), r.start, 1e-6) << r.id;
        EXPECT_NEAR(range.getMaximumValue(), r.end, 1e-6) << r.id;
    }
    // A reader's typed value goes through the panel's own reading of text.
    const auto release = knob(Param::duckrel).createAccessibilityHandler();
    release->getValueInterface()->setValueAsString("0.4 s");
    EXPECT_NEAR(real("duckrel"), 400.0f, 0.01f);
    // Text that cannot be read as a value is dropped, so the 400 ms from the line before must
    // remain.
    release->getValueInterface()->setValueAsString("slow");
    EXPECT_NEAR(real("duckrel"), 400.0f, 0.01f);
    EXPECT_EQ(release->getValueInterface()->getCurrentValueAsString(), "400 ms");

    struct Case
    {
        juce::Component& control;
        juce::AccessibilityRole role;
    };
    const Case cases[] = {
        {button(Editor::syncButton), juce::AccessibilityRole::toggleButton},
        {button(Editor::head1Button), juce::AccessibilityRole::toggleButton},
        {button(Editor::copyButton), juce::AccessibilityRole::button},
        {editor->mixLock, juce::AccessibilityRole::toggleButton},
        {editor->presetBox, juce::AccessibilityRole::comboBox},
        {editor->modeField, juce::AccessibilityRole::comboBox},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.control.createAccessibilityHandler()->getRole(), c.role) << c.control.getTitle();
    const auto lock = editor->mixLock.createAccessibilityHandler();
    EXPECT_FALSE(lock->getCurrentState().isChecked());
    // The same handler is asked again after the change, so its state must be read live from the
    // button and not kept from when it was made.
    editor->mixLock.setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(lock->getCurrentState().isChecked());

    const auto mode = editor->modeField.createAccessibilityHandler();
    EXPECT_EQ(mode->getTitle(), "Mode");
    set("mode", 8.0f);
    tick();
    // Modes count from 0 in the parameter and from 1 for the user, so 8 is announced as 9.
    EXPECT_EQ(mode->getValueInterface()->getCurrentValueAsString(), "9, " + teui::modeText(8));
    set("mode", 0.0f);
    tick();
    // In mode 0 head 1 plays alone without reverb. Switching it off would leave nothing to hear,
    // so the click is refused with a warning, which the mode field then announces in place of the
    // mode.
    click(button(Editor::head1Button));
    EXPECT_EQ(mode->getValueInterface()->getCurrentValueAsString(), "KEEP A HEAD OR THE REVERB ON");
    EXPECT_TRUE(menus.empty());
    // The list of menus was empty just before, so the one menu found afterwards comes from this
    // press.
    mode->getActions().invoke(juce::AccessibilityActionType::press);
    EXPECT_EQ(menus.size(), 1u) << "a press opens the mode menu";
    EXPECT_EQ(editor->modeField.getBounds(), editor->modeFieldBounds());
}
