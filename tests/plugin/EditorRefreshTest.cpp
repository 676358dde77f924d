/*
 * Steps the editor's timer by hand on the fixture's simulated clock and checks what a tick brings
 * to the panel from the parameters, the session, the presets, the meters and the undo history. The
 * order in each test is the same: change the state, tick, then read the widgets, since the panel
 * shows a change from outside only after a tick. Timed behaviour such as the meter's fall depends
 * on the milliseconds given to tick(), not on real time.
 */
#include "EditorFixture.h"

// Adds a way to count repaints: a RepaintCounter takes the place of the editor's cached image, so
// JUCE reports to it each area that would be redrawn.
class EditorRefresh : public EditorTest
{
protected:
    // Starts counting the repaints that reach the editor from here on.
    RepaintCounter& countRepaints()
    {
        // The editor takes ownership of the counter, so the returned reference is valid only until
        // the cached image is replaced, as setCachedComponentImage(nullptr) does at the end of a
        // test.
        auto counter = std::make_unique<RepaintCounter>();
        auto& c = *counter;
        editor->setCachedComponentImage(counter.release());
        c.count = 0; // installing it repaints once
        return c;
    }
    // Relies on the three head buttons having consecutive indices from head1Button.
    juce::String headText(int k) { return button(Editor::head1Button + k).subText; }
};

TEST_F(EditorRefresh, IdleTickRepaintsNothingAndAChangeOnlyItsControls)
{
    // Settles whatever is left from opening, so that the count starts from a panel that is up to
    // date.
    tick();
    auto& repaints = countRepaints();
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(repaints.count, 0);

    set("bypass", 1.0f);
    tick();
    EXPECT_GT(repaints.count, 0);
    // The areas arrive in the editor's coordinates, even when a child asked for the repaint, so
    // they compare directly with the button's bounds.
    for (const auto& area : repaints.areas)
        EXPECT_TRUE(button(Editor::powerButton).getBounds().contains(area)) << area.toString();
    editor->setCachedComponentImage(nullptr);
}

TEST_F(EditorRefresh, HeadButtonsShowTheirTimesAtRate0510AndInSync)
{
    struct Case
    {
        float rate, sync;
        const char* times[3];
    };
    // In sync the rate has no say: a beat at 120 bpm lasts 500 ms, and 1/4, 1/2 and 2/3 of it are
    // 125, 250 and 333 ms.
    const Case cases[] = {
        {0.0f, 0.0f, {"176 ms", "334 ms", "484 ms"}},
        {5.0f, 0.0f, {"133 ms", "252 ms", "365 ms"}},
        {10.0f, 0.0f, {"69 ms", "131 ms", "189 ms"}},
        {10.0f, 1.0f, {"125 ms", "250 ms", "333 ms"}}, // note 1/4 - 1/2 - 2/3 at 120 bpm
    };
    for (const auto& c : cases)
    {
        set("rate", c.rate);
        set("sync", c.sync);
        tick();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(headText(k), c.times[k]) << "rate " << c.rate << ", sync " << c.sync;
    }
}

TEST_F(EditorRefresh, SyncShowsTheNoteKnobAndTheTempoWhichFollowsTheHost)
{
    set("sync", 1.0f);
    tick();
    EXPECT_EQ(editor->knob(Param::rate).label, "NOTE");
    EXPECT_EQ(editor->lastBpm, 120.0f);

    auto& repaints = countRepaints();
    p.meters().setTempo(120.04f); // within 0.05: not worth a repaint
    tick();
    EXPECT_EQ(repaints.count, 0);
    p.meters().setTempo(128.0f);
    tick();
    EXPECT_EQ(editor->lastBpm, 128.0f);
    // The head times follow the tempo as well, so it is enough that one of the areas lies in the
    // mode field.
    EXPECT_TRUE(std::any_of(repaints.areas.begin(), repaints.areas.end(),
                            [this](const auto& area) { return editor->modeFieldBounds().contains(area); }));
    EXPECT_EQ(headText(0), "117 ms"); // a quarter of 60 / 128 s is 117 ms
    editor->setCachedComponentImage(nullptr);
}

TEST_F(EditorRefresh, HostAutomationShowsWithinOneTick)
{
    set("mode", 9.0f);
    set("bypass", 1.0f);
    set("age", 0.0f);
    p.session().setMixLock(true);
    tick();
    // Mode 9 lights heads 1 and 3 and the reverb. The power button is the inverse of bypass, so it
    // goes dark when bypass is on.
    EXPECT_EQ(editor->lastMode, 9);
    EXPECT_TRUE(button(Editor::head1Button).getToggleState());
    EXPECT_FALSE(button(Editor::head2Button).getToggleState());
    EXPECT_TRUE(button(Editor::head3Button).getToggleState());
    EXPECT_TRUE(button(Editor::reverbButton).getToggleState());
    EXPECT_FALSE(button(Editor::powerButton).getToggleState());
    EXPECT_TRUE(button(Editor::newTapeButton).getToggleState());
    EXPECT_FALSE(button(Editor::wornTapeButton).getToggleState());
    EXPECT_TRUE(editor->mixLock.getToggleState());
}

TEST_F(EditorRefresh, PresetNameGetsItsMarkFromAnyKnobButTheLockedMix)
{
    auto& box = editor->presetBox;
    p.presets().applyFactory(23);
    tick();
    EXPECT_EQ(box.shownText(), "Dub Spiral");

    click(button(Editor::wetOnlyButton));
    click(button(Editor::powerButton));
    click(button(Editor::spliceButton));
    tick();
    EXPECT_FALSE(box.modified) << "switches outside presets leave the preset as it was";

    // With the lock on, the mix is left out of the comparison, so turning it to 95 adds no mark,
    // while the bass does.
    click(editor->mixLock);
    editor->knob(Param::mix).setValue(95.0, juce::sendNotificationSync);
    tick();
    EXPECT_FALSE(box.modified);
    editor->knob(Param::bass).setValue(9.0, juce::sendNotificationSync);
    tick();
    EXPECT_EQ(box.shownText(), "Dub Spiral *");

    // The lock is still on, so the preset leaves the mix at 95. Taking the lock off then brings
    // that difference back into the comparison.
    p.presets().applyFactory(23);
    tick();
    EXPECT_FALSE(box.modified);
    click(editor->mixLock);
    tick();
    EXPECT_TRUE(box.modified) << "without the lock the mix counts again";
}

TEST_F(EditorRefresh, ControlsWithoutEffectAreFaded)
{
    struct Case
    {
        // The columns are the mode, duck and wet-only settings, then whether reverb, echo, mix and
        // duck release must be faded. The two pan faders fade with their knobs: faders[0] with
        // echo and faders[1] with reverb.
        float mode, duck, wetonly;
        bool reverb, echo, mix, release;
    };
    const Case cases[] = {
        {0.0f, 20.0f, 0.0f, true, false, false, false},  {3.0f, 20.0f, 0.0f, true, false, false, false},
        {4.0f, 20.0f, 0.0f, false, false, false, false}, {11.0f, 20.0f, 0.0f, false, true, false, false},
        {10.0f, 0.0f, 0.0f, false, false, false, true},  {10.0f, 20.0f, 1.0f, false, false, true, false},
    };
    for (const auto& c : cases)
    {
        set("mode", c.mode);
        set("duck", c.duck);
        set("wetonly", c.wetonly);
        tick();
        const auto where = "mode " + std::to_string(c.mode);
        EXPECT_EQ(editor->knob(Param::reverb).dim, c.reverb) << where;
        EXPECT_EQ(editor->faders[1].dim, c.reverb) << where;
        EXPECT_EQ(editor->knob(Param::echo).dim, c.echo) << where;
        EXPECT_EQ(editor->faders[0].dim, c.echo) << where;
        EXPECT_EQ(editor->knob(Param::mix).dim, c.mix) << where;
        EXPECT_EQ(editor->knob(Param::duckrel).dim, c.release) << where;
    }
}

TEST_F(EditorRefresh, MeterFallsThirtyDbASecondUnderAOneSecondHold)
{
    auto& in = editor->inputMeter;
    p.meters().record(1.0f, 0.0f);
    tick();
    // Full scale is 0 dB and lights the top of 24 segments, numbered 0 to 23, of 2 dB each.
    EXPECT_EQ(in.levelSeg, 23);
    EXPECT_EQ(in.holdSeg, 23);
    EXPECT_EQ(p.meters().takePeaks().input, 0.0f) << "the timer takes the peak";

    // 15 ticks of 33 ms: 0.495 s at 30 dB/s is -14.85 dB, segment 16 of the -48 dB scale.
    for (int i = 0; i < 15; ++i)
        tick();
    EXPECT_EQ(in.levelSeg, 16);
    EXPECT_EQ(in.holdSeg, 23);
    // The hold ends after a second; the level is then near -30 dB.
    while (now < 1033.0 + 33.0 + 1000.0)
        tick();
    // The loop stops at 2089 ms, 1023 ms after the peak was taken at 1066. The level has then
    // fallen by 30.69 dB, and (48 - 30.69) / 2 = 8.65 gives segment 8. -1 stands for no segment.
    EXPECT_EQ(in.holdSeg, -1);
    EXPECT_EQ(in.levelSeg, 8);

    // A long gap between ticks lets the level fall by 0.2 s worth only: -6 dB, segment 21.
    p.meters().record(1.0f, 0.0f);
    tick();
    tick(5000.0);
    EXPECT_EQ(in.levelSeg, 21);
    EXPECT_EQ(editor->outputMeter.levelSeg, -1);
}

TEST_F(EditorRefresh, ClipLampLightsForOneAndAHalfSecondsAndRestartsOnANewClip)
{
    auto& out = editor->outputMeter;
    p.meters().record(0.0f, 1.5f);
    tick();
    EXPECT_TRUE(out.clipLit);
    EXPECT_FALSE(editor->inputMeter.clipLit);
    tick(1000.0);
    p.meters().record(0.0f, 1.5f);
    // This tick takes the second clip 1033 ms after the first. The next one is 2433 ms after the
    // first but 1400 after the second, so the lamp is still lit; 100 ms more make exactly 1500 and
    // it goes out.
    tick(33.0);
    tick(1400.0);
    EXPECT_TRUE(out.clipLit) << "restarted by the second clip";
    tick(100.0);
    EXPECT_FALSE(out.clipLit);
}

TEST_F(EditorRefresh, UndoButtonsFollowTheHistoryAndAreOffAfterARestore)
{
    EXPECT_FALSE(button(Editor::undoButton).isEnabled());
    EXPECT_FALSE(button(Editor::redoButton).isEnabled());
    const auto saved = state();
    turn("echo", 9.0f);
    tick();
    EXPECT_TRUE(button(Editor::undoButton).isEnabled());
    click(button(Editor::undoButton));
    tick();
    EXPECT_TRUE(button(Editor::redoButton).isEnabled());

    // The saved state is older than the turn of ECHO. Restoring it empties the history both ways,
    // so neither button may stay enabled.
    p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    tick();
    EXPECT_FALSE(button(Editor::undoButton).isEnabled());
    EXPECT_FALSE(button(Editor::redoButton).isEnabled());
}
