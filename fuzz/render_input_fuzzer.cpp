// Feeds arbitrary bytes to the renderer's input reading, as a file of any format it accepts would
// reach it. Every input ends in audio or a message that names it; what is read is what was promised.
#include "tools/render/InputFile.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Large enough for every seed; a header that promises more is refused as too long, not allocated.
constexpr juce::int64 kMaxFrames = 1 << 18;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Source source;
    const auto error = readAudio(std::make_unique<juce::MemoryInputStream>(data, size, false), "INPUT x",
                                 kMaxFrames, source);
    if (error)
    {
        require(error->startsWith("INPUT x ") && !error->containsChar('\n'));
        return 0;
    }
    const int channels = source.audio.getNumChannels();
    require(channels == 1 || channels == 2);
    require(source.audio.getNumSamples() > 0 && source.audio.getNumSamples() <= kMaxFrames);
    require(source.sampleRate >= 1000.0 && source.sampleRate <= 768000.0);
    return 0;
}
