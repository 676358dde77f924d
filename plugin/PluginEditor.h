#pragma once

#include "plugin/PluginProcessor.h"
#include "ui/Fader.h"
#include "ui/Knob.h"
#include "ui/Lock.h"
#include "ui/Meter.h"
#include "ui/Pill.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The front panel. Laid out on a 1200 × 400 canvas and scaled as a whole at a fixed 3:1
// aspect; the static part of the panel is rendered once per size and display density.
class RidoZezeEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    enum Knobs
    {
        rateKnob,
        feedbackKnob,
        echoKnob,
        reverbKnob,
        bassKnob,
        trebleKnob,
        wowKnob,
        lowCutKnob,
        highCutKnob,
        inputKnob,
        outputKnob,
        mixKnob,
        duckKnob,
        releaseKnob,
        numKnobs
    };
    enum Buttons
    {
        head1Button,
        head2Button,
        head3Button,
        reverbButton,
        syncButton,
        spliceButton,
        newTapeButton,
        wornTapeButton,
        oldTapeButton,
        echoInButton,
        wetOnlyButton,
        powerButton,
        aButton,
        bButton,
        copyButton,
        undoButton,
        redoButton,
        sizeButton,
        numButtons
    };

    static constexpr int kBaseWidth = 1200;
    static constexpr int kBaseHeight = 400;
    static constexpr std::array<const char*, 12> kModeText{"HEAD 1",
                                                           "HEAD 2",
                                                           "HEAD 3",
                                                           "HEADS 2+3",
                                                           "HEAD 1 + REVERB",
                                                           "HEAD 2 + REVERB",
                                                           "HEAD 3 + REVERB",
                                                           "HEADS 1+2 + REVERB",
                                                           "HEADS 2+3 + REVERB",
                                                           "HEADS 1+3 + REVERB",
                                                           "ALL HEADS + REVERB",
                                                           "REVERB ONLY"};

    explicit RidoZezeEditor(RidoZezeProcessor& p);
    ~RidoZezeEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void showSizeMenu();
    // The size menu's items, the current size ticked.
    juce::PopupMenu sizeMenu() const;
    // What choosing a size menu item does: the window becomes percent % of the canvas.
    void chooseSize(int percent);

    // The mode field's rectangle on the window.
    juce::Rectangle<int> modeFieldBounds() const;

    RidoZezeProcessor& proc;

    std::array<teui::Knob, numKnobs> knobs;
    std::array<teui::Fader, 2> faders;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, numKnobs + 2> sliderAttachments;
    std::array<teui::Pill, numButtons> buttons;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, 3> buttonAttachments;
    teui::Lock mixLock;
    teui::Meter inputMeter, outputMeter;
    juce::TooltipWindow tooltipWindow{this};

    juce::Image panelImage;
    float panelImageScale = 0.0f;
    int panelImageWidth = 0;
    float uiScale = 1.0f;
    bool restoringSize = false;
    int lastSync = -1;
    int lastMode = -1;
    float lastBpm = 0.0f;
    juce::String warnText;

    // Counts the renders of the static panel, so that tests can see it is cached.
    int panelRenders = 0;

private:
    void setUpKnobs();
    void setUpFaders();
    void setUpButtons();
    void setUpMeters();
    void attachSlider(size_t slot, juce::Slider& slider, const juce::String& id);
    void showSync(bool sync);
    void renderPanel(float displayScale);
    void paintModeField(juce::Graphics& g) const;
    float parameterValue(const char* id) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RidoZezeEditor)
};
