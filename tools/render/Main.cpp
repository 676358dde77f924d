#include "plugin/PluginProcessor.h"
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
    RidoZezeProcessor processor;
    std::cout << "#\tID\tname\trange\tdefault\tdefault's text\n";
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        if (p == nullptr)
            continue;
        const auto& range = p->getNormalisableRange();
        const float defaultNormalised = p->getDefaultValue();
        std::cout << i << '\t' << p->getParameterID() << '\t' << p->getName(64) << '\t' << range.start
                  << " .. " << range.end << '\t' << p->convertFrom0to1(defaultNormalised) << '\t'
                  << p->getText(defaultNormalised, 64) << '\n';
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p))
            for (int c = 0; c < choice->choices.size(); ++c)
                std::cout << "\t\t" << c << '\t' << choice->choices[c] << '\n';
    }
}

void listPresets()
{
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
    const auto files = RidoZezeProcessor::userFiles();
    if (!files.isEmpty())
        std::cout << "User\n";
    for (const auto& file : files)
        std::cout << "  " << file.getFileNameWithoutExtension() << '\t' << file.getFullPathName() << '\n';
}

void showProgress(double fraction)
{
    constexpr int width = 40;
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
    const auto error = options.snapshot.isNotEmpty()
                           ? writeSnapshot(options)
                           : render(options, isatty(2) ? showProgress : std::function<void(double)>{}, say);
    if (error)
    {
        say(*error);
        return 1;
    }
    return 0;
}
