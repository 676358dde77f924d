#include "EchoRender.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>

TEST(EchoPathAllocation, BlocksAndSamplesAllocateNothingWhateverMoves)
{
    // 48 kHz runs the direct designs, 44.1 kHz the matched ones in every per-sample redesign.
    for (double fs : {48000.0, 44100.0})
    {
        ALLOCATION_COUNTER_REQUIRED();
        SCOPED_TRACE(fs);
        EchoSetup s;
        s.fs = fs;
        s.ins = 2;
        s.outs = 2;
        s.feedback = 0.8;
        s.duck = 0.5;
        s.wowDepth = 1.0;
        s.settled = false;
        auto e = echoEngine(s);
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> dist(-0.4, 0.4);
        double in[2 * 512];
        for (double& v : in)
            v = dist(rng);
        double out[2];

        const allocation_counter::Scoped scope;
        for (int block = 0; block < 400; ++block)
        {
            // A change every few blocks: modes with and without the reverb (whose end resets the spring),
            // tone and age redesigns, gliding loop cuts, a speed change and a moved splice.
            switch (block % 40)
            {
            case 1:
                e->mode = (e->mode + 5) % 12;
                break;
            case 5:
                e->treble.target = e->treble.target > 0.5 ? 0.2 : 0.9;
                e->bass = e->bass > 0.5 ? 0.3 : 0.8;
                e->filtersDirty = true;
                break;
            case 9:
                e->age = (e->age + 1) % 3;
                e->filtersDirty = true;
                break;
            case 13:
                e->lowCutHz = e->lowCutHz > 200.0 ? 120.0 : 400.0;
                e->lowCutWeight.target = 1.0 - e->lowCutWeight.target;
                e->highCutHz = e->highCutHz > 5000.0 ? 3000.0 : 9000.0;
                e->highCutWeight.target = 1.0;
                break;
            case 17:
                e->rateKnob = e->rateKnob > 0.5 ? 0.1 : 0.9;
                e->updateTransport();
                e->splicePosition = e->tapePosition;
                break;
            default:
                break;
            }
            e->prepareBlock();
            for (int n = 0; n < 512; ++n)
                e->processSample(&in[2 * n], out);
        }
        EXPECT_EQ(scope.count(), 0u);
        EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
    }
}
