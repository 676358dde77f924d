// Feeds arbitrary files to the preset loader and to the undo step's rereading of
// a preset file. Parameters stay finite and in range, and a preset saved from
// the result loads back into a second instance with the same settings.
#include "plugin/processor/PluginProcessor.h"

#include <cstdlib>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

juce::File folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Never destroyed: the framework's own statics are gone by the time exit handlers would run it.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    // Holds the framework's timer thread open, which each processor's tree would otherwise start and stop.
    static const auto* timerUser = new RidoZezeProcessor();
    juce::ignoreUnused(juce, timerUser);
    // Every input is written, and every save synced, so a memory-backed folder is much faster.
    const juce::File shm("/dev/shm");
    folder = shm.isDirectory() ? shm.getNonexistentChildFile("korvane-presetfuzz", "")
                               : juce::File::createTempFile("presetfuzz");
    folder.createDirectory();
    std::atexit([] { folder.deleteRecursively(); });
    setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = folder.getChildFile("input.napreset");
    file.replaceWithData(data, size);

    RidoZezeProcessor first;
    first.presets().applyUserFile(file);
    for (auto* q : first.getParameters())
        require(std::isfinite(q->getValue()) && q->getValue() >= 0.0f && q->getValue() <= 1.0f);
    for (const auto& [id, value] : first.presets().userValues())
        require(std::isfinite(value));

    auto step = first.history().step();
    step.current.presetFile = file.getFullPathName();
    first.history().apply(step);

    const auto copy = folder.getChildFile("copy.napreset");
    first.presets().saveUserFile(copy);
    RidoZezeProcessor second;
    second.presets().applyUserFile(copy);
    require(second.session().presetName() == "copy");
    for (auto* q : first.listed())
        require(std::abs(q->getValue() - second.tree.getParameter(q->getParameterID())->getValue()) < 1e-5f);
    return 0;
}
