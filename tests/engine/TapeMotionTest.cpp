#include "EchoRender.h"
#include "EngineFixture.h"
#include "engine/Modes.h"
#include "engine/Splice.h"
#include "engine/TapeLoop.h"
#include "engine/TapeTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

using te1::PlaybackColour;

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;

std::vector<double> sine(double hz, double amplitude, std::size_t n, double fs = 48000.0)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / fs);
    return v;
}

} // namespace

TEST(TapeMotion, SpeedCoversARateJumpInTheMachinesTimes)
{
    struct Case
    {
        double from;
        double to;
        double half; // seconds to half of the change
        double most; // seconds to 90 %
    };
    // Rising stages have a 0.31 s time constant, falling ones 0.49 s. The stated times are rounded to
    // 10 ms, and a block of 512 samples is another 11 ms: 25 ms.
    const Case cases[] = {{0.0, 10.0, 0.80, 1.69}, {10.0, 0.0, 1.12, 2.35}};
    for (const Case& c : cases)
    {
        EchoSetup s;
        s.rate = c.from;
        auto e = echoEngine(s);
        render(*e, {}, 512); // the first block snaps the speed stages to the starting speed
        te1::TapeTransport& tape = e->engine.transport();
        const double start = tape.speed();
        e->settings.rate = c.to;
        const double end = te1::placeHeads(c.to, 4.0, false, 120.0).speedFactor;
        double halfAt = -1.0;
        double mostAt = -1.0;
        for (int block = 0; block < 300 && mostAt < 0.0; ++block)
        {
            render(*e, {}, 512);
            EXPECT_EQ(tape.targetSpeed(), end);
            const double done = (tape.speed() - start) / (end - start);
            const double t = (block + 1) * 512 / s.fs;
            if (halfAt < 0.0 && done >= 0.5)
                halfAt = t;
            if (mostAt < 0.0 && done >= 0.9)
                mostAt = t;
        }
        EXPECT_NEAR(halfAt, c.half, 0.025) << c.from << " -> " << c.to;
        EXPECT_NEAR(mostAt, c.most, 0.025) << c.from << " -> " << c.to;
    }
}

TEST(TapeMotion, OscillatorsStayOnTheirPhasesWhileTheSpeedGlides)
{
    // The wow, capstan and hum sines come from rotated phasors; they must match the library sine of the
    // phase they stand for. 1e-12: a block of rotations, each off by a few units of rounding.
    EchoSetup s;
    s.rate = 0.0;
    s.wowDepth = 1.0;
    s.age = 2;
    auto e = echoEngine(s);
    e->settings.rate = 10.0;
    const te1::TapeTransport& tape = e->engine.transport();
    const te1::RecordInput& input = e->engine.recordInput();
    for (int block = 0; block < 400; ++block)
    {
        // Each block ends with its partials turned on to the clock of the next sample.
        render(*e, {}, 512);
        for (int k = 0; k < 6 && block % 50 == 49; ++k)
        {
            ASSERT_NEAR(tape.wowSine(k), std::sin(tape.wowAngle(k)), 1e-12)
                << "partial " << k << " block " << block;
        }
        ASSERT_NEAR(tape.capstanSine(), std::sin(tape.capstanAngle()), 1e-12) << block;
        ASSERT_NEAR(tape.capstanCosine(), std::cos(tape.capstanAngle()), 1e-12) << block;
        ASSERT_NEAR(input.humSine(), std::sin(input.humAngle()), 1e-12) << block;
    }
    EXPECT_GT(tape.speed(), 2.0) << "the glide was under way";
}

TEST(TapeMotion, AnyCutOfABlockMovesTheTapeToTheSameBits)
{
    // The transport decides once per run what holds still (the speed once its glide stops changing, the
    // heads at their distances, the wow depth at its target) and skips that work. One transport runs each
    // block whole, the other in pieces down to single samples, so their decisions fall on different
    // samples: each motion must agree to the last bit, through glides that start, settle and start again.
    struct Case
    {
        const char* what;
        double fs;
        int age;
        bool sync;
        double rate[2];
        double note[2];
        double wowDepth[2];
        bool settled;
    };
    const Case cases[] = {
        {"speed glides up, settles", 8000.0, 1, false, {0.0, 10.0}, {4.0, 4.0}, {1.0, 1.0}, false},
        {"speed glides down from a settled start",
         8000.0,
         2,
         false,
         {7.0, 2.0},
         {4.0, 4.0},
         {1.0, 1.0},
         true},
        {"heads glide in sync", 11025.0, 0, true, {5.0, 5.0}, {2.0, 9.0}, {1.0, 1.0}, false},
        {"wow depth glides", 8000.0, 1, false, {5.0, 5.0}, {4.0, 4.0}, {1.0, 0.35}, true},
        {"everything at once", 8000.0, 2, true, {5.0, 5.0}, {9.0, 1.0}, {1.8, 0.0}, false},
    };
    constexpr int block = 512;
    // Seconds under the first settings, then under the second: long enough for the speed to stop.
    constexpr double phase = 30.0;
    const int pieces[] = {1, 2, 5, 64, 13, 1, 100, 70, 3, 253};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        te1::TapeTransport whole;
        te1::TapeTransport cut;
        for (te1::TapeTransport* t : {&whole, &cut})
        {
            t->place(te1::placeHeads(c.rate[0], c.note[0], c.sync, 120.0));
            t->setWowDepth(c.wowDepth[0]);
            t->setAge(c.age);
            t->prepare(c.fs);
            t->reset();
            if (c.settled)
                t->settle();
        }
        const int blocksPerPhase = static_cast<int>(phase * c.fs / block);
        std::vector<te1::TapeTransport::Motion> a(block);
        std::vector<te1::TapeTransport::Motion> b(block);
        double speedBefore = 0.0;
        double headsBefore[3] = {};
        for (int i = 0; i < 2 * blocksPerPhase; ++i)
        {
            if (i == blocksPerPhase)
                for (te1::TapeTransport* t : {&whole, &cut})
                {
                    t->place(te1::placeHeads(c.rate[1], c.note[1], c.sync, 120.0));
                    t->setWowDepth(c.wowDepth[1]);
                }
            if (i == 2 * blocksPerPhase - static_cast<int>(c.fs / block))
            {
                speedBefore = whole.speed();
                for (int k = 0; k < 3; ++k)
                    headsBefore[k] = whole.headDistance(k);
            }
            whole.beginBlock(i % 3 == 0);
            cut.beginBlock(i % 3 == 0);
            whole.run(a.data(), block);
            for (int at = 0, p = i; at < block; ++p)
            {
                const int n = std::min(pieces[p % std::size(pieces)], block - at);
                cut.run(b.data() + at, n);
                at += n;
            }
            for (int n = 0; n < block; ++n)
            {
                ASSERT_EQ(a[n].position, b[n].position) << "block " << i << " sample " << n;
                ASSERT_EQ(a[n].clock, b[n].clock) << "block " << i << " sample " << n;
                ASSERT_EQ(a[n].speed, b[n].speed) << "block " << i << " sample " << n;
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(a[n].headPos[k], b[n].headPos[k]) << "head " << k << " block " << i;
            }
        }
        // Both ran into what holds still: neither the speed nor the heads moved in the last second. A head
        // stops where its glide's step rounds to nothing: half a unit of rounding over the glide's
        // coefficient, 1.5e-14 s of tape here, from its distance.
        EXPECT_EQ(whole.speed(), speedBefore);
        // With the wow and flutter glided to nothing, the tape runs at its speed. 1e-9 of a step covers
        // the rounding of positions a minute of tape along; the wow alone moves it by 1e-4.
        for (int n = 1; n < block && c.wowDepth[1] == 0.0; ++n)
            ASSERT_NEAR((a[n].position - a[n - 1].position) * c.fs / a[n].speed, 1.0, 1e-9) << n;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(whole.headDistance(k), headsBefore[k]);
            EXPECT_NEAR(whole.headDistance(k),
                        te1::placeHeads(c.rate[1], c.note[1], c.sync, 120.0).headPos[k], 1e-13);
        }
    }
}

TEST(TapeMotion, TheSpliceDipsEachHeadOnceItPassesAndThenLetsGo)
{
    // A quiet tone through head 1 after the splice was moved to the record head: the head meets the
    // splice after its own distance of tape, dips most at the second notch (-1.87 dB of the broad dip and
    // -2.9 dB of the notch: -4.77 dB) and is back at full level after 1.4 s of tape. 0.15 dB: the level is
    // read as the peak of 1 ms windows of a 1 kHz tone.
    EchoSetup s;
    s.mode = 0;
    auto e = echoEngine(s);
    const std::vector<double> tone = sine(1000.0, 0.005, 48000 * 3);
    render(*e, tone, 24000);
    const te1::TapeTransport& tape = e->engine.transport();
    e->settings.splice = true;
    const double moved = tape.time();
    const std::vector<double> rest(tone.begin() + 24000, tone.end());
    const std::vector<double> y = render(*e, rest, rest.size());

    const double speed = tape.speed();
    const double reach = te1::baseDelay / speed; // seconds until head 1 reads the splice
    auto levelAt = [&](double seconds)
    {
        const std::size_t from = static_cast<std::size_t>(seconds * s.fs);
        return peakOf(y, from, from + 48);
    };
    const double full = levelAt(0.1);
    double deepest = 0.0;
    double deepestAt = 0.0;
    for (double t = reach; t < reach + 1.4 / speed; t += 0.001)
    {
        const double db = 20.0 * std::log10(levelAt(t) / full);
        if (db < deepest)
        {
            deepest = db;
            deepestAt = t;
        }
    }
    EXPECT_NEAR(deepest, -4.77, 0.15);
    EXPECT_NEAR((deepestAt - reach) * speed, te1::Splice::notchCentre[1], 0.005);
    EXPECT_NEAR(20.0 * std::log10(levelAt(reach + 1.5 / speed) / full), 0.0, 0.05);
    // The move itself starts no timing bump; the head's crossing of the bump point does.
    EXPECT_NEAR(e->engine.transport().spliceOf().bumpStart(0) - moved, reach + te1::Splice::bumpAt / speed,
                1e-3);
}

TEST(TapeMotion, SilentHeadsKeepTheirPlaceAsPlayingOnesDo)
{
    // Heads 2 and 3 are silent in mode 0 and skip most of their work; the tape moves the same in every
    // mode, so their search and their splice record must stay those of the heads playing in a mode that
    // has all three, through head glides, wow, splice passes and timing bumps.
    int allHeads = 0;
    while (te1::modeHeadCount(allHeads) != 3)
        ++allHeads;
    EchoSetup s;
    s.rate = 10.0;
    s.wowDepth = 1.0;
    s.settled = false;
    s.spliceAway = false;
    s.mode = allHeads;
    auto playing = echoEngine(s);
    s.mode = 0;
    auto silent = echoEngine(s);
    std::vector<double> noise(48000);
    std::uint32_t seed = 7u;
    for (double& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.2 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
    }
    for (int second = 0; second < 24; ++second)
    {
        if (second == 12)
            for (Echo* e : {playing.get(), silent.get()})
                e->settings.rate = 6.0;
        render(*playing, noise, noise.size());
        render(*silent, noise, noise.size());
        for (int k = 1; k < 3; ++k)
        {
            ASSERT_EQ(silent->engine.loop().headGain(k), 0.0);
            const te1::Splice& a = playing->engine.transport().spliceOf();
            const te1::Splice& b = silent->engine.transport().spliceOf();
            ASSERT_EQ(silent->engine.loop().headIndex(k), playing->engine.loop().headIndex(k))
                << "head " << k + 1 << " after " << second + 1 << " s";
            ASSERT_EQ(b.lastPhase(k), a.lastPhase(k)) << "head " << k + 1 << " after " << second + 1 << " s";
            ASSERT_EQ(b.bumpStart(k), a.bumpStart(k)) << "head " << k + 1 << " after " << second + 1 << " s";
        }
    }
    // Both heads met the bump point on the way.
    for (int k = 1; k < 3; ++k)
        EXPECT_GT(silent->engine.transport().spliceOf().bumpStart(k), 0.0) << "head " << k + 1;
}

TEST(TapeMotion, TheHeadsPlayTheSameBitsHoweverTheChunksAreCut)
{
    // A head playing steadily reads four samples at a time side by side; a chunk of fewer than four reads
    // each alone. One loop plays chunks of 64, the other chunks of one to three samples, from the same
    // motions, recording its own echo: every head sum must agree to the last bit, through quiet tape, the
    // splice's dip and timing bump, the ring's end, a mode change's gain ramps and a head glide.
    struct Case
    {
        const char* what;
        double fs;
        double rate[2];
        int mode[2];
    };
    int allHeads = 0;
    while (te1::modeHeadCount(allHeads) != 3)
        ++allHeads;
    const Case cases[] = {
        {"three heads, the rate moves them", 48000.0, {10.0, 7.0}, {allHeads, allHeads}},
        {"one head, then three", 44100.0, {8.0, 8.0}, {0, allHeads}},
        {"three heads, then one, slow tape", 22050.0, {2.0, 2.0}, {allHeads, 0}},
    };
    constexpr int whole = 64;
    const int pieces[] = {1, 3, 2, 3, 3, 1, 2};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        struct Side
        {
            te1::TapeTransport tape;
            te1::TapeLoop loop;
            std::vector<te1::TapeTransport::Motion> motion = std::vector<te1::TapeTransport::Motion>(whole);
            double sum[whole] = {};
        };
        Side sides[2];
        for (Side& side : sides)
        {
            side.tape.place(te1::placeHeads(c.rate[0], 4.0, false, 120.0));
            side.tape.setWowDepth(1.0);
            side.tape.prepare(c.fs);
            side.tape.reset();
            side.loop.prepare(c.fs, side.tape);
            side.loop.reset(c.mode[0]);
        }
        // Past the ring's end twice, the second settings from half way.
        const int chunks = 2 * te1::TapeLoop::ringSize / whole + 37;
        for (int chunk = 0, p = 0; chunk < chunks; ++chunk)
        {
            for (Side& side : sides)
            {
                if (chunk == chunks / 2)
                {
                    side.tape.place(te1::placeHeads(c.rate[1], 4.0, false, 120.0));
                    side.loop.setMode(c.mode[1]);
                }
                side.tape.beginBlock(false);
                side.tape.run(side.motion.data(), whole);
            }
            for (int s = 0; s < 2; ++s)
            {
                Side& side = sides[s];
                for (int at = 0; at < whole;)
                {
                    const int n = s == 0 ? whole : std::min(pieces[p++ % std::size(pieces)], whole - at);
                    side.loop.play(side.tape, side.motion.data() + at, side.sum + at, n);
                    for (int i = at; i < at + n; ++i)
                    {
                        // Noise that repeats every 4096 samples, and the heads' echo.
                        const auto seed =
                            static_cast<std::uint32_t>((chunk * whole + i) % 4096) * 2654435761u;
                        const double x = 0.5 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
                        side.loop.record(x + 0.5 * side.sum[i],
                                         side.motion[static_cast<std::size_t>(i)].position);
                    }
                    at += n;
                }
            }
            for (int n = 0; n < whole; ++n)
                ASSERT_EQ(sides[0].sum[n], sides[1].sum[n]) << "sample " << chunk * whole + n;
        }
        // Every head that played met the bump point.
        for (int k = 0; k < 3; ++k)
        {
            const bool played = te1::modeHasHead(c.mode[0], k) || te1::modeHasHead(c.mode[1], k);
            EXPECT_TRUE(!played || sides[1].tape.spliceOf().bumpStart(k) > 0.0) << "head " << k + 1;
        }
    }
}

TEST(TapeMotion, TheSplicesChunkPassesTakeTheReadsAsSampleBySampleReadsDo)
{
    // One splice read sample by sample, another that takes each chunk in one step where it may (a playing
    // head clear of the dip and the bump, a silent one through a running bump) and sample by sample
    // otherwise, over several turns of the loop while the speed glides and wows. Where the chunk form
    // passes, every read it took must have been at gain 1 and the tape position itself, or the bump's
    // read when one runs (playing), or its last read must be the per-sample one (silent); its record of the
    // head must match throughout. Exact: the passes promise the same bits.
    struct Case
    {
        double fs;
        double headPos;
        double fromSpeed;
        double toSpeed;
        int chunk;
        bool playing;
        double splice;
    };
    const Case cases[] = {
        {8000.0, 0.17591, 1.0, 2.559, 64, true, 0.201},  {8000.0, 0.484, 2.559, 1.0, 64, false, 0.201},
        {4000.0, 0.334, 1.3, 1.3, 17, true, 5.0},        {4000.0, 0.334, 1.3, 1.3, 17, false, 5.0},
        {12000.0, 0.17591, 1.5, 2.0, 1, true, 12.0},     {12000.0, 0.484, 1.5, 2.0, 1, false, 12.0},
        {8000.0, 0.17591, 2.559, 2.559, 64, false, 23.6}};
    const int k = 1;
    for (const Case& c : cases)
    {
        te1::Splice straight;
        te1::Splice chunked;
        for (te1::Splice* sp : {&straight, &chunked})
        {
            sp->setRate(c.fs);
            sp->reset();
            sp->moveTo(c.splice);
        }
        const int frames = static_cast<int>(60.0 * c.fs);
        std::vector<double> q(static_cast<std::size_t>(frames));
        std::vector<double> clock(q.size());
        std::vector<double> speed(q.size());
        double position = 0.0;
        for (int n = 0; n < frames; ++n)
        {
            const double t = n / c.fs;
            const std::size_t i = static_cast<std::size_t>(n);
            speed[i] = c.toSpeed + (c.fromSpeed - c.toSpeed) * std::exp(-t / 0.6);
            position += speed[i] * (1.0 + 0.004 * std::sin(kTwoPi * 0.7 * t)) / c.fs;
            q[i] = position - c.headPos;
            clock[i] = t + 1.0 / c.fs;
        }
        int passed = 0;
        for (int at = 0; at < frames; at += c.chunk)
        {
            const int count = std::min(c.chunk, frames - at);
            const std::size_t a = static_cast<std::size_t>(at);
            const std::size_t z = static_cast<std::size_t>(at + count - 1);
            // A quiet pass reads the q itself.
            double lastRead = q[z];
            const te1::Splice::Clearance clear = c.playing
                                                     ? chunked.passClear(k, q[a], q[z], clock[a], clock[z])
                                                     : te1::Splice::Clearance::none;
            const bool pass = c.playing ? clear != te1::Splice::Clearance::none
                                        : chunked.passQuietly(k, q[a], q[z], clock[a]) ||
                                              chunked.passThroughBump(k, q[a], q[z], clock[a], clock[z],
                                                                      count, c.headPos, speed[z], lastRead);
            for (std::size_t i = a; i <= z; ++i)
            {
                double gain = 0.0;
                const double read = straight.read(k, q[i], c.playing, clock[i], c.headPos, speed[i], gain);
                double chunkGain = 0.0;
                const double chunkRead =
                    pass ? 0.0 : chunked.read(k, q[i], c.playing, clock[i], c.headPos, speed[i], chunkGain);
                if (pass && c.playing)
                {
                    const double expected = clear == te1::Splice::Clearance::quiet
                                                ? q[i]
                                                : chunked.bumpRead(k, q[i], clock[i], c.headPos, speed[i]);
                    ASSERT_EQ(read, expected) << "at " << i;
                    ASSERT_EQ(gain, 1.0) << "at " << i;
                }
                if (!pass)
                {
                    ASSERT_EQ(chunkRead, read) << "at " << i;
                    ASSERT_EQ(chunkGain, gain) << "at " << i;
                }
                if (pass && !c.playing && i == z)
                {
                    ASSERT_EQ(lastRead, read) << "at " << i;
                }
            }
            passed += pass ? 1 : 0;
            ASSERT_EQ(chunked.lastPhase(k), straight.lastPhase(k)) << "chunk at " << at;
            ASSERT_EQ(chunked.bumpStart(k), straight.bumpStart(k)) << "chunk at " << at;
        }
        // The loop went round more than twice, every pass started a bump, and most chunks passed.
        EXPECT_GT(straight.bumpStart(k), 0.0);
        EXPECT_GT(passed, frames / c.chunk / 2) << c.fs << " " << c.chunk;
    }
}

TEST(TapeMotion, TheSplicesDipAndBumpFollowTheirStatedShapes)
{
    using te1::Splice;
    // The dip: -dipDb cos^2 over its width and two gaussian notches, in dB, read as a gain. 1e-14: the
    // splice's own cosine and level are each within a few units of rounding of the library's.
    Splice dip;
    dip.setRate(48000.0);
    dip.reset();
    dip.moveTo(0.0);
    double worst = 0.0;
    for (double u = 0.0; u <= 1.45; u += 1e-5)
    {
        double gain = 0.0;
        dip.read(0, u, true, 0.0, 0.2, 1.0, gain);
        double db = 0.0;
        const double z = (u - Splice::dipCentre) / Splice::dipWidth;
        if (std::fabs(z) < 1.0)
            db = -Splice::dipDb * std::pow(std::cos(z * kTwoPi / 4.0), 2.0);
        for (int n = 0; n < 2; ++n)
        {
            const double zn = (u - Splice::notchCentre[n]) / Splice::notchWidth[n];
            if (std::fabs(zn) < 5.0)
                db -= Splice::notchDb[n] * std::exp(-zn * zn / 2.0);
        }
        worst = std::max(worst, std::fabs(gain / std::pow(10.0, db / 20.0) - 1.0));
    }
    EXPECT_LT(worst, 1e-14);

    // The bump: bumpMs (exp(-(t - d) / bumpTau) - exp(-t / bumpTau)) after the hit, the first decay only
    // once the head's delay d has passed, while the speed (and so d) glides on every sample. 1e-13 s: the
    // decay follows the clock a sample's factor at a time, each off by a unit of rounding.
    for (const double fs : {8000.0, 48000.0})
    {
        Splice bump;
        bump.setRate(fs);
        bump.reset();
        bump.moveTo(0.0);
        double gain = 0.0;
        const double headPos = 0.3;
        bump.read(0, Splice::bumpAt - 1e-3, false, 0.0, headPos, 1.0, gain);
        bump.read(0, Splice::bumpAt + 1e-3, false, 1.0 / fs, headPos, 1.0, gain);
        ASSERT_EQ(bump.bumpStart(0), 1.0 / fs);
        double worstOffset = 0.0;
        for (int n = 2; n < static_cast<int>(3.5 * fs); ++n)
        {
            const double t = (n - 1) / fs;
            const double speed = 2.0 - std::exp(-t / 0.6);
            const double q = 2.0 + t;
            const double read = bump.read(0, q, false, n / fs, headPos, speed, gain);
            const double d = headPos / speed;
            const double e2 = std::exp(-t / Splice::bumpTau);
            const double e1 = t > d ? std::exp(-(t - d) / Splice::bumpTau) : 1.0;
            worstOffset =
                std::max(worstOffset, std::fabs((q - read) / speed - Splice::bumpMs / 1000.0 * (e1 - e2)));
        }
        EXPECT_LT(worstOffset, 1e-13) << fs;
    }
}

TEST(PlaybackColouring, SaturationFollowsItsCurveAndHoldsAtTheLimit)
{
    const PlaybackColour c = playbackAt(48000.0, 0, te1::speedLaw[5]);
    EXPECT_NEAR(c.saturationLimit(), 0.65561, 5e-6);
    struct Point
    {
        double in;
        double out;
    };
    // The curve's stated points, to their three or five digits.
    const Point points[] = {{0.01, 0.00988}, {0.1, 0.0880},      {0.2, 0.149},
                            {0.3, 0.180},    {0.65561, 0.20023}, {4.0, 0.20023}};
    for (const Point& p : points)
    {
        const double tol = p.out > 0.2 ? 5e-6 : 5e-4;
        EXPECT_NEAR(c.saturate(p.in), p.out, tol) << p.in;
        EXPECT_EQ(c.saturate(-p.in), -c.saturate(p.in)) << p.in;
    }
    // A NaN (which the input guard keeps out) passes through instead of indexing outside the table.
    EXPECT_TRUE(std::isnan(c.saturate(std::nan(""))));
    double last = 0.0;
    for (double x = 0.0; x < 2.0; x += 1e-3)
    {
        ASSERT_GE(c.saturate(x), last) << x;
        last = c.saturate(x);
    }
}

TEST(PlaybackColouring, SaturationStaysOnThePowerFormOfItsSoftLimit)
{
    // The soft limit runs from a table; 1e-13 is far below anything the tape's floats can hold.
    const PlaybackColour c = playbackAt(48000.0, 0, te1::speedLaw[5]);
    const double limit = c.saturationLimit();
    double worst = 0.0;
    for (double x = -1.0; x <= 1.0; x += 1.0 / 65536.0)
    {
        const double a = std::min(std::fabs(x), limit);
        const double xc = std::clamp(x, -limit, limit);
        const double v =
            xc * (1.0 - PlaybackColour::saturationA * a / (1.0 + PlaybackColour::saturationB * a));
        const double straight = v / std::pow(1.0 + std::pow(std::fabs(v) / PlaybackColour::saturationKnee,
                                                            PlaybackColour::saturationPower),
                                             1.0 / PlaybackColour::saturationPower);
        worst = std::max(worst, std::fabs(c.saturate(x) - straight));
    }
    EXPECT_LT(worst, 1e-13);
}

TEST(PlaybackColouring, AOneKilohertzToneKeepsItsLevelAtTheMiddleSpeed)
{
    // The drive makes up the playback filters' loss at 1 kHz for the base corners (r = 1); age 0 adds
    // nothing. 0.1 dB: the saturation bends a 0.002 tone by about 0.01 dB.
    for (double fs : {48000.0, 44100.0, 96000.0})
    {
        PlaybackColour c = playbackAt(fs, 0, te1::speedLaw[5]);
        const std::vector<double> tone = sine(1000.0, 0.002, static_cast<std::size_t>(fs / 2), fs);
        double peak = 0.0;
        for (std::size_t n = 0; n < tone.size(); ++n)
        {
            const double p = c.process(tone[n]);
            if (n > tone.size() / 2)
                peak = std::max(peak, std::fabs(p));
        }
        EXPECT_NEAR(20.0 * std::log10(peak / 0.002), 0.0, 0.1) << fs;
    }
}
