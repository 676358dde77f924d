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
        const double* inputs[2] = {in, in + 512};
        double out[2 * 512];
        double* outputs[2] = {out, out + 512};
        te1::EngineSettings& t = e->settings;

        const allocation_counter::Scoped scope;
        for (int block = 0; block < 400; ++block)
        {
            // A change every few blocks: modes with and without the reverb (whose end resets the spring),
            // tone and age redesigns, gliding loop cuts, a speed change and a moved splice.
            switch (block % 40)
            {
            case 1:
                t.mode = (t.mode + 5) % 12;
                break;
            case 5:
                t.treble = t.treble > 5.0 ? 2.0 : 9.0;
                t.bass = t.bass > 5.0 ? 3.0 : 8.0;
                break;
            case 9:
                t.age = (t.age + 1) % 3;
                break;
            case 13:
                t.lowCut = t.lowCut > 20.0 ? 20.0 : 400.0;
                t.highCut = t.highCut > 5000.0 ? 3000.0 : 9000.0;
                break;
            case 17:
                t.rate = t.rate > 5.0 ? 1.0 : 9.0;
                t.splice = !t.splice;
                break;
            default:
                break;
            }
            e->engine.set(t);
            e->engine.process(inputs, outputs, 512);
        }
        EXPECT_EQ(scope.count(), 0u);
        EXPECT_TRUE(std::isfinite(out[511]) && std::isfinite(out[1023]));
    }
}
