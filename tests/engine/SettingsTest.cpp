/*
 * Renders the echo engine over the same fixed noise in ways that must sound alike and compares the
 * results sample by sample. busySetup gives the common starting point, echoEngine builds an engine
 * from it, and renderInBlocks hands over settings and then processes, block after block. The
 * engine carries state from one block to the next, so each rendering needs a fresh engine. What
 * varies is the host block size, a settings change part way through, control values outside their
 * limits, and how often unchanged settings are handed over.
 */
#include "EchoRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

std::vector<double> noise(std::size_t frames, std::size_t channels)
{
    // The seed is fixed, so calls with the same sizes return the same samples and a failure can be
    // repeated.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> dist(-0.4, 0.4);
    std::vector<double> v(frames * channels);
    for (double& x : v)
        x = dist(rng);
    return v;
}

// frames of interleaved stereo through e in host blocks of `block`, the settings handed over each block;
// from frame changeAt on, `later` instead of e's own.
std::vector<double> renderInBlocks(Echo& e, const std::vector<double>& in, std::size_t frames, int block,
                                   const te1::EngineSettings* later = nullptr, std::size_t changeAt = 0)
{
    std::vector<double> out(2 * frames);
    // One buffer per channel, since the engine takes separate channels while in and out are
    // interleaved. block must be above zero, or the loop below would not advance.
    std::vector<double> x[2] = {std::vector<double>(static_cast<std::size_t>(block)),
                                std::vector<double>(static_cast<std::size_t>(block))};
    std::vector<double> y[2] = {x[0], x[1]};
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(block))
    {
        // The last block may be short: 48000 frames in blocks of 512 make 93 full blocks and one
        // of 384.
        const std::size_t n = std::min(static_cast<std::size_t>(block), frames - at);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                x[c][i] = in[2 * (at + i) + c];
        const double* inputs[2] = {x[0].data(), x[1].data()};
        double* outputs[2] = {y[0].data(), y[1].data()};
        // The choice is made once per block, from its first frame. Two block sizes switch at the
        // same frame only if changeAt is a multiple of both.
        e.engine.set(later != nullptr && at >= changeAt ? *later : e.settings);
        e.engine.process(inputs, outputs, static_cast<int>(n));
        // Only n frames are copied, because after a short last block the rest of y still holds the
        // block before.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                out[2 * (at + i) + c] = y[c][i];
    }
    return out;
}

// The tests change single fields of this setup, so feedback, wow, ducking and low cut are set in
// their renderings unless a case overrides them.
EchoSetup busySetup()
{
    EchoSetup s;
    s.ins = 2;
    s.outs = 2;
    s.mode = 10;
    s.feedback = 0.9;
    s.duck = 0.3;
    s.wowDepth = 1.0;
    s.lowCutHz = 200.0;
    s.settled = false;
    return s;
}

} // namespace

TEST(EngineBlocks, HostBlocksThatDivide512GiveTheSameSamplesAndOthersAgreeClosely)
{
    // The engine works in chunks of its own and puts its oscillators back on their exact phases at the
    // first block start after every 512 samples: blocks dividing 512 meet those points exactly.
    const std::size_t frames = 48000;
    const std::vector<double> in = noise(frames, 2);
    auto reference = echoEngine(busySetup());
    const std::vector<double> base = renderInBlocks(*reference, in, frames, 512);
    struct Case
    {
        int block;
        double tolerance;
    };
    // Blocks of 100 show why some cases need a tolerance: the first block start past sample 512 is
    // at 600, so the phases are put back 88 samples later than in the reference. A tolerance of
    // 0.0 demands equal samples.
    const Case cases[] = {{1, 0.0}, {32, 0.0}, {64, 0.0}, {100, 1e-9}, {4096, 1e-9}, {777, 1e-9}};
    for (const Case& c : cases)
    {
        auto e = echoEngine(busySetup());
        const std::vector<double> y = renderInBlocks(*e, in, frames, c.block);
        double worst = 0.0;
        for (std::size_t n = 0; n < y.size(); ++n)
            worst = std::max(worst, std::fabs(y[n] - base[n]));
        EXPECT_LE(worst, c.tolerance) << "block " << c.block;
    }
}

TEST(EngineBlocks, GlidesAndRampsGiveTheSameSamplesInBlocksOf1AsOf512)
{
    // Blocks of one sample look at every glide and ramp on every sample; blocks of 512 work in chunks that
    // can start while a glide moves and run on after it lands. Both must give the same samples, exactly:
    // the chunk that takes its glides as settled repeats the sums of the one that follows them.
    struct Case
    {
        const char* what;
        EchoSetup setup;
        bool startsOff;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(te1::EngineSettings&);
    };
    // Overrides only what the cases vary; the remaining fields keep their busySetup values.
    auto with = [](double fs, int ins, int outs, int mode, double duck)
    {
        EchoSetup s = busySetup();
        s.fs = fs;
        s.ins = ins;
        s.outs = outs;
        s.mode = mode;
        s.duck = duck;
        return s;
    };
    const Case cases[] = {
        {"levels, pans, mix and wet only, stereo", with(48000.0, 2, 2, 10, 0.3), false,
         [](te1::EngineSettings& t)
         {
             t.input = 7.0;
             t.echo = 3.0;
             t.reverb = 6.0;
             t.output = 8.0;
             t.echoPan = -60.0;
             t.reverbPan = 80.0;
             t.mix = 70.0;
             t.wetOnly = true;
             t.duck = 0.0;
         }},
        {"reverb ramped out, echo in off", with(48000.0, 2, 2, 10, 0.0), false,
         [](te1::EngineSettings& t)
         {
             t.mode = 3;
             t.echoIn = false;
         }},
        {"reverb ramped in, ducking on, mono at 44.1 kHz with the dry allpass", with(44100.0, 1, 1, 2, 0.0),
         false,
         [](te1::EngineSettings& t)
         {
             t.mode = 10;
             t.duck = 50.0;
             t.duckRelease = 80.0;
         }},
        {"switched off, one input to two outputs at 96 kHz", with(96000.0, 1, 2, 10, 0.2), false,
         [](te1::EngineSettings& t) { t.active = false; }},
        {"switched on, two inputs to one output", with(48000.0, 2, 1, 6, 0.0), true,
         [](te1::EngineSettings& t)
         {
             t.active = true;
             t.mix = 20.0;
         }},
    };
    const std::size_t frames = 60000;
    // 4096 is 8 * 512, so blocks of 1 and of 512 both change settings at exactly this frame.
    const std::size_t changeAt = 4096;
    // Stereo even for the mono cases, because renderInBlocks reads two samples per frame whatever
    // the setup.
    const std::vector<double> in = noise(frames, 2);
    for (const Case& c : cases)
    {
        // Rendered in blocks of 1 and of 512, and without the change, which must be heard.
        std::vector<double> y[3];
        for (int i = 0; i < 3; ++i)
        {
            auto e = echoEngine(c.setup);
            if (c.startsOff)
            {
                // The off state goes into e->settings as well as the engine, since renderInBlocks
                // hands e->settings over again for every block before the change. Setting only the
                // engine would be undone at the first block.
                e->settings.active = false;
                e->engine.set(e->settings);
                e->engine.reset();
            }
            // Copied after the switch-off above, so later differs from the starting settings only
            // by what c.change does.
            te1::EngineSettings later = e->settings;
            c.change(later);
            y[i] = renderInBlocks(*e, in, frames, i == 0 ? 1 : 512, i < 2 ? &later : nullptr, changeAt);
        }
        EXPECT_EQ(y[0], y[1]) << c.what;
        // Without this check, a change that had no effect would let the comparison above pass
        // while testing nothing.
        EXPECT_NE(y[1], y[2]) << c.what;
    }
}

TEST(EngineSettings, OutOfRangeAndNanControlsSoundLikeTheirLimits)
{
    // Each pair renders the same: the engine limits every control (a NaN at the low end).
    struct Case
    {
        const char* what;
        void (*wild)(te1::EngineSettings&);
        // Sets the in-range value that must render the same as the wild one.
        void (*limit)(te1::EngineSettings&);
    };
    const Case cases[] = {
        {"input", [](te1::EngineSettings& s) { s.input = 14.0; },
         [](te1::EngineSettings& s) { s.input = 10.0; }},
        {"feedback", [](te1::EngineSettings& s) { s.feedback = -2.0; },
         [](te1::EngineSettings& s) { s.feedback = 0.0; }},
        {"echo nan", [](te1::EngineSettings& s) { s.echo = std::numeric_limits<double>::quiet_NaN(); },
         [](te1::EngineSettings& s) { s.echo = 0.0; }},
        {"rate", [](te1::EngineSettings& s) { s.rate = 30.0; },
         [](te1::EngineSettings& s) { s.rate = 10.0; }},
        {"mode", [](te1::EngineSettings& s) { s.mode = 40; }, [](te1::EngineSettings& s) { s.mode = 11; }},
        {"age", [](te1::EngineSettings& s) { s.age = -3; }, [](te1::EngineSettings& s) { s.age = 0; }},
        {"bass", [](te1::EngineSettings& s) { s.bass = 11.0; },
         [](te1::EngineSettings& s) { s.bass = 10.0; }},
        {"mix", [](te1::EngineSettings& s) { s.mix = 150.0; }, [](te1::EngineSettings& s) { s.mix = 100.0; }},
        {"pan", [](te1::EngineSettings& s) { s.echoPan = -300.0; },
         [](te1::EngineSettings& s) { s.echoPan = -100.0; }},
        {"wow", [](te1::EngineSettings& s) { s.wowDepth = 500.0; },
         [](te1::EngineSettings& s) { s.wowDepth = 200.0; }},
        {"duck release", [](te1::EngineSettings& s) { s.duckRelease = 5.0; },
         [](te1::EngineSettings& s) { s.duckRelease = 50.0; }},
        {"low cut", [](te1::EngineSettings& s) { s.lowCut = 5000.0; },
         [](te1::EngineSettings& s) { s.lowCut = 1000.0; }},
        {"tempo",
         [](te1::EngineSettings& s)
         {
             s.sync = true;
             s.bpm = 0.0;
         },
         [](te1::EngineSettings& s)
         {
             // Tempo is not held to a nearest limit like the other pairs: 0.0 bpm must render as
             // 120.0. Both sides turn sync on so that the tempo counts.
             s.sync = true;
             s.bpm = 120.0;
         }},
    };
    const std::vector<double> in = noise(24000, 2);
    for (const Case& c : cases)
    {
        std::vector<double> y[2];
        for (int i = 0; i < 2; ++i)
        {
            EchoSetup s = busySetup();
            s.duck = 0.5;
            // Both engines are built from the same valid setup; the wild or limit value is written
            // to the settings afterwards and reaches the engine through set at the first block.
            auto e = echoEngine(s);
            (i == 0 ? c.wild : c.limit)(e->settings);
            y[i] = renderInBlocks(*e, in, 24000, 512);
        }
        // A NaN that leaked into the output would fail here too, as NaN never equals itself.
        EXPECT_EQ(y[0], y[1]) << c.what;
    }
}

TEST(EngineSettings, HandingTheSameSettingsEveryBlockChangesNothing)
{
    // A change mark that fired on every block (a splice moved again, a redesign restarted) would show.
    const std::size_t frames = 256 * 188;
    // 256 * 188 is 48128 frames, a whole number of blocks, so the hand-written loop below needs no
    // short last block.
    const std::vector<double> in = noise(frames, 2);
    EchoSetup s = busySetup();
    auto every = echoEngine(s);
    every->settings.splice = true;
    const std::vector<double> a = renderInBlocks(*every, in, frames, 256);

    auto once = echoEngine(s);
    once->settings.splice = true;
    // The only set call this test makes on this engine. The loop below repeats the copying of
    // renderInBlocks instead of calling it, because renderInBlocks would hand the settings over at
    // every block.
    once->engine.set(once->settings);
    std::vector<double> b(2 * frames);
    std::vector<double> x[2] = {std::vector<double>(256), std::vector<double>(256)};
    std::vector<double> y[2] = {x[0], x[1]};
    for (std::size_t at = 0; at < frames; at += 256)
    {
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                x[c][i] = in[2 * (at + i) + c];
        const double* inputs[2] = {x[0].data(), x[1].data()};
        double* outputs[2] = {y[0].data(), y[1].data()};
        once->engine.process(inputs, outputs, 256);
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                b[2 * (at + i) + c] = y[c][i];
    }
    // Exact equality, since repeating unchanged settings must not alter even the rounding.
    EXPECT_EQ(a, b);
}
