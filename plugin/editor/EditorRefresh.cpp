#include "plugin/editor/PanelRefresh.h"
#include "plugin/editor/PluginEditor.h"
#include "ui/ModeRules.h"

// The panel follows the processor by polling it; each step compares with what is shown and repaints
// only the part whose look changes, so an idle tick repaints nothing.

namespace
{
void show(juce::Button& b, bool on)
{
    if (b.getToggleState() != on)
        b.setToggleState(on, juce::dontSendNotification);
}

template <typename Control> void showDim(Control& c, bool dim)
{
    if (c.dim == dim)
        return;
    c.dim = dim;
    c.repaint();
}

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

void RidoZezeEditor::refresh(double now)
{
    const int sync = view.value(Param::sync) >= 0.5f ? 1 : 0;
    if (sync != lastSync)
        showSync(sync == 1);

    const int modeValue = juce::roundToInt(view.value(Param::mode));
    const int mode = teui::modeFromValue(static_cast<float>(modeValue));
    for (int k = 0; k < 3; ++k)
        show(buttons[static_cast<size_t>(head1Button + k)], teui::modeHasHead(mode, k));
    show(buttons[reverbButton], teui::modeHasReverb(mode));

    refreshHeadTimes();

    const float tempo = view.meters().tempo();
    if (mode != lastMode || (sync == 1 && std::abs(tempo - lastBpm) > 0.05f))
    {
        lastMode = mode;
        lastBpm = tempo;
        repaint(modeFieldBounds());
    }

    showDim(knobs[reverbKnob], !teui::modeHasReverb(mode));
    showDim(faders[1], !teui::modeHasReverb(mode));
    showDim(knobs[echoKnob], modeValue > 10);
    showDim(faders[0], modeValue > 10);
    showDim(knobs[mixKnob], view.value(Param::wetonly) >= 0.5f);
    showDim(knobs[releaseKnob], view.value(Param::duck) <= 0.0f);

    const int age = juce::roundToInt(view.value(Param::age));
    for (int a = 0; a < 3; ++a)
        show(buttons[static_cast<size_t>(newTapeButton + a)], age == a);
    show(buttons[powerButton], view.value(Param::bypass) < 0.5f);
    show(buttons[aButton], view.session().activeSlot() == 0);
    show(buttons[bButton], view.session().activeSlot() == 1);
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
    const double dt = lastTick > 0.0 ? juce::jlimit(0.0, 0.2, (now - lastTick) / 1000.0) : 0.0;
    lastTick = now;
    const auto peaks = view.meters().takePeaks();
    inBallistics.update(peakToDb(peaks.input), now, dt);
    outBallistics.update(peakToDb(peaks.output), now, dt);
    const int clips = view.meters().clips();
    if (clips != lastClipCount)
    {
        lastClipCount = clips;
        clipUntil = now + kClipMs;
    }
    showLevels(inputMeter, inBallistics, false);
    showLevels(outputMeter, outBallistics, now < clipUntil);
}
