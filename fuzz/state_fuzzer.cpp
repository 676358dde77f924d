// Feeds arbitrary blocks to the saved-state reader. Whatever it is given, every
// parameter and the stored slot stay finite and in range, and what it then saves
// restores into a second instance with the same settings.
#include "plugin/processor/ForeignData.h"
#include "plugin/processor/PluginProcessor.h"

#include <cstdlib>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool inUnitRange(float v)
{
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

void requireSane(RidoZezeProcessor& p)
{
    for (auto* q : p.getParameters())
        require(inUnitRange(q->getValue()));
    const auto other = p.session().otherSlot();
    require(other.values.size() == static_cast<size_t>(p.listed().size()));
    for (const float v : other.values)
        require(inUnitRange(v));
    require(p.session().activeSlot() == 0 || p.session().activeSlot() == 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Never destroyed: the framework's own statics are gone by the time exit handlers would run it.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    // Holds the framework's timer thread open, which each processor's tree would otherwise start and stop.
    static const auto* timerUser = new RidoZezeProcessor();
    juce::ignoreUnused(juce, timerUser);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return -1;
    RidoZezeProcessor first;
    first.setStateInformation(data, static_cast<int>(size));
    requireSane(first);
    first.history().undo();

    juce::MemoryBlock saved;
    first.getStateInformation(saved);
    auto* bytes = static_cast<const char*>(saved.getData());
    // A restored tree carries unknown children along, so its own save may outgrow the reader's bound.
    if (static_cast<size_t>(std::count(bytes, bytes + saved.getSize(), '<')) > foreign::kMaxTags)
        return 0;

    RidoZezeProcessor second;
    second.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    requireSane(second);
    for (int i = 0; i < first.getParameters().size(); ++i)
        require(std::abs(first.getParameters()[i]->getValue() - second.getParameters()[i]->getValue()) <
                1e-5f);
    require(first.session().state() == second.session().state());
    require(first.session().activeSlot() == second.session().activeSlot());
    return 0;
}
