/*
 * Runs the command line: parses the options, answers help and the listings, and otherwise hands
 * over to a batch, a snapshot or a single render. Listings go to standard output, messages and the
 * progress bar to standard error, so a listing can be piped on its own. The exit status is 2 for
 * options that do not parse, 1 for a failed render or snapshot and 128 plus the signal's number
 * after an interruption; a batch supplies its own.
 */
#include "plugin/processor/PluginProcessor.h"
#include "tools/render/Batch.h"
#include "tools/render/Interrupt.h"
#include "tools/render/Options.h"
#include "tools/render/Render.h"
#include "tools/render/Snapshot.h"

#include <iostream>
#include <unistd.h>

namespace
{
// One row per parameter, then one indented row per choice of a choice parameter.
void listParams()
{
    // The texts come from the parameters the table makes, so they read as a host shows them.
    const RidoZezeProcessor processor;
    std::cout << "#\tID\tname\trange\tdefault\tdefault's text\n";
    for (const auto& row : kParameters)
    {
        // getText() expects the 0 to 1 scale, as getDefaultValue() gives it, whereas
        // row.defaultValue is printed as the table has it.
        const auto& p = processor.parameter(row.param);
        std::cout << static_cast<int>(row.param) << '\t' << row.id << '\t' << row.name << '\t' << row.start
                  << " .. " << row.end << '\t' << row.defaultValue << '\t'
                  << p.getText(p.getDefaultValue(), 64) << '\n';
        for (int c = 0; c < row.numChoices; ++c)
            std::cout << "\t\t" << c << '\t' << row.choices[c] << '\n';
    }
}

void listPresets()
{
    // Starts empty, so leading presets without a category get neither heading nor indent. A
    // heading is printed at each change, which relies on the table being grouped.
    juce::String category;
    for (const auto& row : te_presets::kPresets)
    {
        if (category != row.category)
        {
            category = row.category;
            std::cout << category << '\n';
        }
        std::cout << (category.isEmpty() ? "" : "  ") << row.name << '\n';
    }
    const auto files = PresetLibrary::userFiles();
    if (!files.isEmpty())
        std::cout << "User\n";
    for (const auto& file : files)
        std::cout << "  " << file.getFileNameWithoutExtension() << '\t' << file.getFullPathName() << '\n';
}

// Drawn only once a render has run for a while: a short one finishes before it would be read.
constexpr double kProgressAfterMs = 2000.0;

void showProgress(double fraction)
{
    // Set by the first call, so the delay runs from the first report of progress.
    static const double started = juce::Time::getMillisecondCounterHiRes();
    if (juce::Time::getMillisecondCounterHiRes() - started < kProgressAfterMs)
        return;
    constexpr int width = 40;
    // The fraction must stay within 0 to 1, or one of the two string lengths would be negative.
    // Half way, 20 of the 40 cells are filled.
    const int filled = (int)(fraction * width);
    std::cerr << "\r[" << std::string((size_t)filled, '#') << std::string((size_t)(width - filled), ' ')
              << "] " << (int)(fraction * 100.0) << " %" << (fraction >= 1.0 ? "\n" : "") << std::flush;
}

void say(const juce::String& message)
{
    std::cerr << "korvane-render: " << message << '\n';
}
} // namespace

int main(int argc, char* argv[])
{
    catchInterrupts();
    const juce::ScopedJuceInitialiser_GUI juce;
    RenderOptions options;
    if (const auto error = parseOptions(juce::StringArray(argv + 1, argc - 1), options))
    {
        say(*error);
        return 2;
    }
    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }
    if (options.listParams)
    {
        listParams();
        return 0;
    }
    if (options.listPresets)
    {
        listPresets();
        return 0;
    }
    if (!options.inputs.isEmpty())
        return renderBatch(options, say);
    const auto hint = options.quiet ? std::function<void(const juce::String&)>{} : say;
    // The bar redraws itself with carriage returns, which only a terminal shows properly.
    const auto progress = isatty(2) && !options.quiet ? showProgress : std::function<void(double)>{};
    const auto error =
        options.snapshot.isNotEmpty() ? writeSnapshot(options) : render(options, progress, hint);
    // Asked before `error`, so that an interrupted run reports the signal whatever came back:
    // SIGINT, number 2, gives 130.
    if (interruption() != 0)
    {
        std::cerr << '\n';
        say("interrupted; OUTPUT " + options.output + " was left as it was");
        return 128 + interruption();
    }
    if (error)
    {
        say(*error);
        return 1;
    }
    return 0;
}
