/*
 * Keeps the panel in step with the processor by two routes. Parameter watches call a handler when
 * a value changes, and the timer's tick passes one clock reading through refresh to the warning's
 * expiry and the meters' fall and hold. Both routes meet in the mode field, which is drawn from
 * lastMode, lastSync, lastBpm and warnText, so code that changes one of these also repaints
 * modeFieldBounds.
 */
#include "plugin/editor/PanelRefresh.h"
#include "plugin/editor/PluginEditor.h"
#include "ui/ModeRules.h"

// The panel follows the parameters through attachments, and polls what is not a parameter (the
// tempo, the head times, the slots and the history, the mix lock, the preset and the meters); each
// step compares with what is shown and repaints only the part whose look changes, so an idle tick
// repaints nothing.

namespace
{
// A notification would run the button's click handler, and a polled change would be written back
// as if the user had clicked.
void show(juce::Button& b, bool on)
{
    if (b.getToggleState() != on)
        b.setToggleState(on, juce::dontSendNotification);
}

// Dimming changes the look alone: the control stays enabled and its parameter can still be set.
template <typename Control> void showDim(Control& c, bool dim)
{
    if (c.dim == dim)
        return;
    c.dim = dim;
    c.repaint();
}

// The dB values move on nearly every tick, so the segments they fall in are compared instead; a
// fall within one segment costs no repaint.
void showLevels(teui::Meter& m, const MeterBallistics& b, bool clip)
{
    const int level = m.segmentFor(b.level), hold = m.segmentFor(b.hold);
    if (level == m.levelSeg && hold == m.holdSeg && clip == m.clipLit)
        return;
    m.levelSeg = level;
    m.holdSeg = hold;
    m.clipLit = clip;
    m.repaint();
}
} // namespace

void RidoZezeEditor::timerCallback()
{
    refresh(outside.now());
}

void RidoZezeEditor::watchParameters()
{
    // The handlers get the value in the parameter's own units, not as 0 to 1. The initial update
    // runs each of them once, so they also set the panel's starting look.
    const auto watch = [this](Param p, std::function<void(float)> shown)
    {
        parameterWatches.push_back(
            std::make_unique<juce::ParameterAttachment>(view.parameter(p), std::move(shown), nullptr));
        parameterWatches.back()->sendInitialUpdate();
    };
    watch(Param::sync,
          [this](float v)
          {
              // showSync swaps the slider's attachment, so it runs only when the switch has really
              // changed sides.
              const int sync = v >= 0.5f ? 1 : 0;
              if (sync != lastSync)
                  showSync(sync == 1);
          });
    watch(Param::mode, [this](float v) { showMode(juce::roundToInt(v)); });
    watch(Param::wetonly, [this](float v) { showDim(knob(Param::mix), v >= 0.5f); });
    // With ducking at 0 the release has nothing to act on, so its knob dims.
    watch(Param::duck, [this](float v) { showDim(knob(Param::duckrel), v <= 0.0f); });
}

void RidoZezeEditor::showMode(int modeValue)
{
    const int mode = teui::modeFromValue(static_cast<float>(modeValue));
    if (mode != lastMode)
    {
        lastMode = mode;
        // The field is redrawn anyway, so the tempo printed in it is brought up to date at the
        // same time.
        lastBpm = view.meters().tempo();
        repaint(modeFieldBounds());
    }
    showDim(knob(Param::reverb), !teui::modeHasReverb(mode));
    showDim(faders[1], !teui::modeHasReverb(mode));
    // The echo's test uses the value as it came, 0 to 10 bright and 11 and up dim, while the
    // reverb's goes through modeHasReverb.
    showDim(knob(Param::echo), modeValue > 10);
    showDim(faders[0], modeValue > 10);
}

void RidoZezeEditor::refresh(double now)
{
    refreshHeadTimes();

    const float tempo = view.meters().tempo();
    // The tempo is printed with one decimal and in sync only. It is compared with the last one
    // taken over, so a slow drift adds up and shows in the end: from 120.00, a step to 120.04 is
    // let pass and 120.06 is drawn.
    if (lastSync == 1 && std::abs(tempo - lastBpm) > 0.05f)
    {
        lastBpm = tempo;
        repaint(modeFieldBounds());
    }

    show(buttons[aButton], view.session().activeSlot() == 0);
    show(buttons[bButton], view.session().activeSlot() == 1);
    // setEnabled does nothing when the state is unchanged, so these two need no comparison of
    // their own.
    buttons[undoButton].setEnabled(view.history().canUndo());
    buttons[redoButton].setEnabled(view.history().canRedo());
    show(mixLock, view.session().mixLock());

    refreshPresetBox();

    if (warnText.isNotEmpty() && now > warnUntil)
    {
        warnText = {};
        repaint(modeFieldBounds());
    }

    refreshMeters(now);
}

void RidoZezeEditor::refreshHeadTimes()
{
    const auto t = view.headTimes();
    for (size_t k = 0; k < 3; ++k)
    {
        const double ms = 1000.0 * t[k];
        // Measured from the last time shown, not from the last tick, so a slow glide still gets
        // through: after 340.0 ms, 340.3 leaves the button alone and 340.5 updates it. The
        // indexing below needs the three head buttons to follow one another in the enum.
        if (std::abs(ms - headMs[k]) <= 0.4)
            continue;
        headMs[k] = ms;
        buttons[head1Button + k].subText = headTimeText(ms);
        buttons[head1Button + k].repaint();
    }
}

void RidoZezeEditor::refreshPresetBox()
{
    const auto name = view.session().presetName();
    const bool modified = view.presets().modified();
    if (name == presetBox.name && modified == presetBox.modified)
        return;
    presetBox.name = name;
    presetBox.modified = modified;
    presetBox.repaint();
}

void RidoZezeEditor::refreshMeters(double now)
{
    // Seconds since the last tick, 0 on the first one and held to 0.2: a tick that comes a whole
    // second late lets the level fall by 6 dB instead of 30. A clock that steps back counts as 0.
    const double dt = lastTick > 0.0 ? juce::jlimit(0.0, 0.2, (now - lastTick) / 1000.0) : 0.0;
    lastTick = now;
    const auto peaks = view.meters().takePeaks();
    inBallistics.update(peakToDb(peaks.input), now, dt);
    outBallistics.update(peakToDb(peaks.output), now, dt);
    const int clips = view.meters().clips();
    // Each change of the count restarts the lamp's time, so clips in quick succession keep it lit
    // until kClipMs after the last change seen.
    if (clips != lastClipCount)
    {
        lastClipCount = clips;
        clipUntil = now + kClipMs;
    }
    showLevels(inputMeter, inBallistics, false);
    showLevels(outputMeter, outBallistics, now < clipUntil);
}
