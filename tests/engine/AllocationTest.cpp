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
        ALLOCATION_COUNTER_REQUIRED();
        const allocation_counter::Scoped scope;
        e->reset();
        e->bass = 0.1;
        e->age = 2;
        e->updateFilters();
        for (double t = 0.0; t <= 1.0; t += 0.05)
        {
            e->treble.current = t;
            e->setTrebleShelf();
        }
        for (double speed : {1.0, 1.326, 2.559, 0.5})
        {
            e->speedNow = speed;
            e->setLoopLowpass();
        }
        e->syncOn = true;
        e->noteKnob = 0.7;
        e->updateTransport();
        e->syncOn = false;
        e->updateTransport();
        e->mode = 10;
        e->reset();
        EXPECT_EQ(scope.count(), 0u);
    }
}

TEST(EngineAllocation, PrepareAgainAtTheSameSizeKeepsTheTapeStorage)
{
    auto e = preparedEngine(44100.0);
    const float* tape = e->tape.data();
    const double* stamps = e->tapeStamp.data();
    e->prepare(96000.0, 2, 2);
    EXPECT_EQ(e->tape.data(), tape);
    EXPECT_EQ(e->tapeStamp.data(), stamps);
}
