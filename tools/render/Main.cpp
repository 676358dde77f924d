#include "plugin/PluginProcessor.h"

#include <iostream>

namespace
{
const char* const kUsage = R"(usage: korvane-render [options] INPUT OUTPUT
Puts an audio file through Korvane, block by block as a host would.

  --list-params          list the parameters in the host's order and exit
  --help                 show this help and exit
)";

juce::String rangeText(const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    return juce::String(range.start) + " .. " + juce::String(range.end);
}

void listParams()
{
    RidoZezeProcessor processor;
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        if (p == nullptr)
            continue;
        const float defaultNormalised = p->getDefaultValue();
        std::cout << i << '\t' << p->getParameterID() << '\t' << p->getName(64) << '\t' << rangeText(*p)
                  << '\t' << juce::String(p->convertFrom0to1(defaultNormalised)) << '\t'
                  << p->getText(defaultNormalised, 64) << '\n';
    }
}
} // namespace

int main(int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args(argv + 1, argc - 1);

    if (args.contains("--help") || args.isEmpty())
    {
        std::cout << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    if (args.contains("--list-params"))
    {
        listParams();
        return 0;
    }
    std::cerr << "korvane-render: rendering is not available in this build\n";
    return 2;
}
