#include "EngineFixture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST(AllocationCounter, SeesAHeapAllocation)
{
    ALLOCATION_COUNTER_REQUIRED();
    const allocation_counter::Scoped scope;
    // A direct call: a new-expression paired with its delete may be optimised away.
    void* volatile p = ::operator new(24);
    const std::size_t seen = scope.count();
    ::operator delete(p);
    EXPECT_EQ(seen, 1u);
}

TEST(EngineAllocation, NothingAfterPrepareAllocates)
{
    // 48 kHz: direct designs only; 44.1 and 96 kHz: every matched design and the dry-fit winners.
    for (double fs : {48000.0, 44100.0, 96000.0, 8000.0})
    {
        SCOPED_TRACE(fs);
        auto e = preparedEngine(fs, 2, 2);
        te1::PlaybackColour playback = playbackAt(fs, 1, 1.0);
        double in[2] = {0.1, -0.1};
        double out[2];
        const double* inputs[2] = {in, in + 1};
        double* outputs[2] = {out, out + 1};
        ALLOCATION_COUNTER_REQUIRED();
        const allocation_counter::Scoped scope;
        e->reset();
        te1::EngineSettings s;
        s.bass = 1.0;
        s.age = 2;
        // Each block redesigns the tone for the treble; each sample of the glide redesigns the shelf. The
        // second half runs the saturation oversampled.
        for (double t = 0.0; t <= 10.0; t += 0.5)
        {
            s.treble = t;
            s.antialias = t >= 5.0;
            e->set(s);
            e->process(inputs, outputs, 1);
        }
        for (double speed : {1.0, 1.326, 2.559, 0.5})
            playback.design(2, speed);
        s.sync = true;
        s.note = 7.0;
        e->set(s);
        s.sync = false;
        s.mode = 10;
        e->set(s);
        e->reset();
        EXPECT_EQ(scope.count(), 0u);
    }
}

TEST(EngineAllocation, PrepareAgainAtTheSameSizeKeepsTheTapeStorage)
{
    auto e = preparedEngine(44100.0);
    const float* tape = e->loop().ring().data();
    const double* stamps = e->loop().stamps().data();
    e->prepare(96000.0, 2, 2);
    EXPECT_EQ(e->loop().ring().data(), tape);
    EXPECT_EQ(e->loop().stamps().data(), stamps);
}
