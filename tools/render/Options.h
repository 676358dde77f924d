#pragma once

#include "engine/EngineSettings.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The defaults a run falls back on; the help text states them from here.
namespace render_defaults
{
constexpr int kBlockSize = 512;
constexpr int kSnapshotWidth = 1200;
// The tempo the processor assumes while the play head reports none.
constexpr double kTempoWithoutHost = te1::kDefaultTempo;
// `--tail auto`: ring out until the output has stayed below kQuietDb for kQuietSeconds.
constexpr double kQuietDb = -90.0;
constexpr double kQuietSeconds = 1.0;
constexpr double kTailCapSeconds = 60.0;
// The default pre-roll lasts until the tape runs at its set speed, within kSpeedTolerance (relative).
constexpr double kSpeedTolerance = 1.0e-4;
constexpr double kPrerollCapSeconds = 30.0;
} // namespace render_defaults

// A parameter change during the render, at a moment of the input (seconds, pre-roll not counted):
// a step at `start`, or with `ramp` a straight line from `start` to `end`.
struct AutomationEvent
{
    double start = 0.0;
    double end = 0.0;
    bool ramp = false;
    juce::String id;
    juce::String value; // as typed, judged like --set
};

// What the command line asks of one run of the renderer.
struct RenderOptions
{
    juce::String input;
    juce::String output;
    // With --out-dir: every INPUT, each rendered into that folder.
    juce::StringArray inputs;
    juce::String outDir;
    juce::String format = "wav";
    int jobs = 0; // 0: one per core
    // The arguments that every render of a batch shares (all but the batch's own and the INPUTs).
    juce::StringArray shared;
    std::optional<int> bits; // none: the format's own (float for WAV and AIFF, 24 for FLAC)
    std::vector<AutomationEvent> automation;
    juce::String savePresetFile;
    bool quiet = false;
    juce::String preset; // a factory or user preset's name, or a user preset file
    juce::String stateFile;
    juce::String saveStateFile;
    // ID and value as typed: a number, or a choice's name; the parameter judges it.
    std::vector<std::pair<juce::String, juce::String>> settings;
    std::optional<double> tempo;
    int blockSize = render_defaults::kBlockSize;
    int outChannels = 0;                  // 0: as many as the input has
    std::optional<double> tailSeconds;    // none: ring out (`--tail auto`)
    std::optional<double> prerollSeconds; // none: until the tape runs at its set speed
    std::optional<double> bypassFrom;
    juce::String snapshot; // a PNG or JPEG file for the panel instead of a render
    int snapshotWidth = render_defaults::kSnapshotWidth;
    bool demo = false;
    bool listPresets = false;
    bool listParams = false;
    bool help = false;
};

// Fills options from the arguments; on a bad argument returns the message that names it.
std::optional<juce::String> parseOptions(const juce::StringArray& args, RenderOptions& options);

// What OUTPUT's extension asks for, or the message listing those that work.
enum class OutputFormat
{
    wav,
    aiff,
    flac
};
std::optional<OutputFormat> outputFormatOf(const juce::String& path);
juce::String outputFormatsText();

// A whole decimal number and nothing else.
std::optional<double> parseNumber(const juce::String& text);

juce::String renderUsage();
