/*
 * Tests what an engine holds right after prepare and reset: tape ring, head positions, gains, ramp
 * steps and filter coefficients, over many sample rates. Settings go in through set, prepare
 * designs for a rate, and reset drops running state and jumps gains to their targets; the tests
 * then read the stages through accessors. Where leftovers matter, stir first runs noise through
 * the engine, and coefficients flattens the designs for exact comparison. Expected filters come
 * from the te1::rm design functions or from responses evaluated in testing_response.
 */
#include "EngineFixture.h"
#include "FilterResponse.h"

#include "engine/Laws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using te1::RidoZeze;
using testing_response::gainDb;

namespace
{
// Kept as a signed int so that -N / c.fs below is a negative time; an unsigned size would wrap
// before the division.
constexpr int N = te1::TapeLoop::ringSize;

// Leaves out the running state s1 and s2, so two engines with equal designs compare equal whatever
// they have played.
void addSection(std::vector<double>& v, const te1::Biquad& b)
{
    v.insert(v.end(), {b.b0, b.b1, b.b2, b.a1, b.a2});
}

void addSection(std::vector<double>& v, const te1::rm::Coef& b)
{
    v.insert(v.end(), {b.b0, b.b1, b.b2, b.a1, b.a2});
}

// Every coefficient that prepare and the filter updates compute and the stages show, flattened.
std::vector<double> coefficients(const RidoZeze& e)
{
    const te1::RecordInput& in = e.recordInput();
    const te1::PlaybackColour& c = e.colour();
    const te1::OutputStage& out = e.mixer();
    // The order carries no meaning but has to stay fixed, because two engines' vectors are
    // compared element by element. A NaN anywhere makes that comparison fail, since NaN never
    // equals itself.
    std::vector<double> v = {in.highpassCoefficient(), in.lowpassCoefficient(), in.lowpassPre()[0],
                             in.lowpassPre()[1],       c.saturationLimit(),     c.driveGain(),
                             c.speedOnePole(),         c.speedOnePolePre()[0],  c.speedOnePolePre()[1],
                             out.dryAllpassCoef(),     out.powerStep(),         out.dryShelfBlend(),
                             e.feedback().cutStep()};
    for (const te1::Biquad* b :
         {&e.feedback().lowCut(), &e.feedback().highCut(), &e.feedback().tone(), &c.highpass(),
          &c.speedTwoPole(), &e.tone().bassSection(), &c.ageTwoPole(0), &c.ageTwoPole(1), &c.ageTwoPole(2)})
        addSection(v, *b);
    for (int k = 0; k < 3; ++k)
        v.insert(v.end(), {c.agePre(k)[0], c.agePre(k)[1], c.ageOnePole(k)});
    addSection(v, e.tone().trebleSection());
    addSection(v, out.dryLowpassSection());
    return v;
}

// A second of noise through every stage, so that each holds some state.
void stir(RidoZeze& e, const te1::EngineSettings& s)
{
    // The seed is fixed and the generator restarts on each call, so a failure can be repeated with
    // the same noise.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    std::vector<double> x(512);
    std::vector<double> y[2] = {std::vector<double>(512), std::vector<double>(512)};
    // Both inputs share one block and both outputs have a buffer, so the same call serves mono and
    // stereo engines.
    const double* inputs[2] = {x.data(), x.data()};
    double* outputs[2] = {y[0].data(), y[1].data()};
    // 100 blocks of 512 make 51200 samples: about 1.07 s at 48 kHz, but only 0.53 s at 96 kHz.
    for (int block = 0; block < 100; ++block)
    {
        for (double& v : x)
            v = dist(rng);
        e.set(s);
        e.process(inputs, outputs, 512);
    }
}
} // namespace

TEST(Prepare, StartsTheTapeWithAFullRingOfStampedHistory)
{
    struct Case
    {
        double fs;
        std::int64_t readIndex[3];
    };
    // readIndex = 262142 - trunc(headPos * fs) at the starting speed 1 with the heads at rate 5.
    const Case cases[] = {{44100.0, {254385, 247411, 240817}},
                          {48000.0, {253699, 246108, 238931}},
                          {96000.0, {245255, 230073, 215719}}};
    // For head 1 at 48 kHz, 262142 - 253699 = 8443 whole samples, a head distance of about 0.1759
    // at speed 1. At 96 kHz the same distance spans 16887 samples, so the index moves back
    // accordingly.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fs);
        auto e = preparedEngine(c.fs);
        const te1::TapeLoop& loop = e->loop();
        te1::TapeTransport& tape = e->transport();
        EXPECT_EQ(loop.written(), N);
        // The ring counts as full with the write position back at 0, so the next sample replaces
        // slot 0, which holds the oldest stamp.
        EXPECT_EQ(loop.writePosition(), 0);
        // The tape starts at 1 and not at its target of 1.326. The expected read indices hold only
        // for that starting speed.
        EXPECT_EQ(tape.speed(), 1.0);
        EXPECT_NEAR(tape.targetSpeed(), 1.326, 1e-12);
        EXPECT_TRUE(tape.snapsPending());
        EXPECT_EQ(tape.position(), 0.0);
        EXPECT_EQ(tape.spliceOf().where(), 0.201);
        const te1::HeadPlacement placed = te1::placeHeads(5.0, 4.0, false, 120.0);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(loop.headIndex(i), c.readIndex[i]) << "head " << i + 1;
            EXPECT_EQ(tape.headDistance(i), placed.headPos[static_cast<std::size_t>(i)]);
            EXPECT_EQ(tape.spliceOf().lastPhase(i), 1e9);
            EXPECT_EQ(tape.spliceOf().bumpStart(i), -1e9);
        }
        const std::vector<float>& ring = loop.ring();
        const std::vector<double>& stamps = loop.stamps();
        ASSERT_EQ(ring.size(), std::size_t(N));
        ASSERT_EQ(stamps.size(), std::size_t(N));
        EXPECT_EQ(loop.peak(), 0.0f);
        // As if the tape had run at speed 1 for one ring: the newest slot one sample before position 0.
        EXPECT_DOUBLE_EQ(stamps[N - 1], -1.0 / c.fs);
        // Slot i carries (i - N) / fs, so the oldest slot lies one whole ring before position 0.
        EXPECT_DOUBLE_EQ(stamps[0], -N / c.fs);
        EXPECT_DOUBLE_EQ(stamps[N / 2], -(N / 2) / c.fs);
        // Covers the slots between the three sampled above: no stamp may run backwards along the
        // ring.
        EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    }
}

TEST(Prepare, ClampsChannelCountsIntoOneOrTwo)
{
    struct Case
    {
        int ins, outs, expectIns, expectOuts;
    };
    // Each count is limited on its own: 0 and -3 inputs become 1, 5 outputs become 2, and counts
    // already in range pass through.
    const Case cases[] = {{0, 5, 1, 2}, {2, 1, 2, 1}, {-3, 2, 1, 2}, {1, 1, 1, 1}};
    for (const Case& c : cases)
    {
        auto e = preparedEngine(48000.0, c.ins, c.outs);
        EXPECT_EQ(e->inputs(), c.expectIns);
        EXPECT_EQ(e->outputs(), c.expectOuts);
    }
}

TEST(Prepare, DerivesRampLengthsAndTheSaturationLimit)
{
    struct Case
    {
        double fs;
        int rampLength;
    };
    // 0.3 * 11025 = 3307.5 rounds away from zero.
    const Case cases[] = {{44100.0, 13230}, {48000.0, 14400}, {11025.0, 3308}, {8000.0, 2400}};
    for (const Case& c : cases)
    {
        auto e = preparedEngine(c.fs);
        EXPECT_EQ(te1::gainRampLength(c.fs), c.rampLength) << c.fs;
        // The steps are per-sample fractions of a full ramp. At 44.1 kHz the power ramp takes 0.05
        // * 44100 = 2205 samples and the cut ramp 0.02 * 44100 = 882, so both last equally long at
        // every rate.
        EXPECT_DOUBLE_EQ(e->mixer().powerStep(), 1.0 / (0.05 * c.fs));
        EXPECT_DOUBLE_EQ(e->feedback().cutStep(), 1.0 / (0.02 * c.fs));
        // The same figure is expected for each rate in the table: neither the limit nor the shelf
        // blend may depend on fs.
        EXPECT_NEAR(e->colour().saturationLimit(), 0.65561, 5e-6); // given to five digits
        EXPECT_NEAR(e->mixer().dryShelfBlend(), 0.51011, 5e-6);
    }
}

TEST(Prepare, TwiceAtTheSameRateGivesIdenticalCoefficientsAndASilentTape)
{
    te1::EngineSettings s;
    s.bass = 8.0; // a flat bass section keeps no state
    auto once = std::make_unique<RidoZeze>();
    // Settings go in before prepare on both engines, so that both are designed from the same
    // targets.
    once->set(s);
    once->prepare(44100.0, 1, 1);
    auto twice = std::make_unique<RidoZeze>();
    twice->set(s);
    // Starts at another rate on purpose: at 96 kHz the matched designs and the dry low-pass fit
    // come out differently, so anything left over from them would show up in the comparison.
    twice->prepare(96000.0, 1, 1);
    stir(*twice, s);
    // Guards the test itself: without signal on the tape and state in the bass filter, the checks
    // for silence below would pass without proving anything.
    ASSERT_GT(twice->loop().peak(), 0.0f);
    ASSERT_NE(twice->tone().bassSection().s1, 0.0);
    // The first call has to clear the 96 kHz design and the noise; the second shows that repeating
    // prepare changes nothing.
    twice->prepare(44100.0, 1, 1);
    twice->prepare(44100.0, 1, 1);
    // Exact equality, no tolerance: the same rate and settings have to lead through the same
    // arithmetic, whatever the engine did before.
    EXPECT_EQ(coefficients(*once), coefficients(*twice));
    EXPECT_EQ(once->loop().stamps(), twice->loop().stamps());
    EXPECT_EQ(twice->loop().peak(), 0.0f);
    EXPECT_EQ(twice->tone().bassSection().s1, 0.0);
}

TEST(Reset, SilencesTapeAndFiltersButKeepsStampsAndTargets)
{
    auto e = preparedEngine(48000.0, 2, 2);
    te1::EngineSettings s;
    // These settings make the cut filters, the ducker and the feedback path work during the noise,
    // because the asserts before reset demand state in each stage checked.
    s.mode = 4;
    s.bass = 8.0; // a flat bass section keeps no state
    s.lowCut = 300.0;
    s.highCut = 5000.0;
    s.duck = 50.0;
    s.feedback = 7.0;
    stir(*e, s);
    // New targets that reset must reach at once.
    s.feedback = 2.0;
    s.mix = 90.0;
    s.mode = 3;
    e->set(s);
    // Taken as a copy after the noise and before reset, so the comparison is against the stamps of
    // a tape that has really run.
    const std::vector<double> stamps = e->loop().stamps();
    // Gathers the pointers anew on each call, so the sections looked at after reset are the ones
    // the engine uses then.
    const auto sections = [&]
    {
        return std::vector<const te1::Biquad*>{&e->feedback().lowCut(),     &e->feedback().highCut(),
                                               &e->colour().highpass(),     &e->feedback().tone(),
                                               &e->colour().speedTwoPole(), &e->tone().bassSection(),
                                               &e->colour().ageTwoPole(2)};
    };
    // Either state variable being nonzero is enough here, while after reset both have to be
    // exactly zero.
    for (const te1::Biquad* b : sections())
        ASSERT_TRUE(b->s1 != 0.0 || b->s2 != 0.0);
    ASSERT_NE(e->mixer().duckEnvelope(), 0.0);
    ASSERT_FALSE(e->reverb().silent());

    e->reset();

    // The audio goes but the stamps stay: reset silences the tape without rebuilding its time
    // line, unlike prepare, which writes fresh stamps.
    EXPECT_EQ(e->loop().peak(), 0.0f);
    EXPECT_EQ(e->loop().stamps(), stamps);
    for (const te1::Biquad* b : sections())
    {
        EXPECT_EQ(b->s1, 0.0);
        EXPECT_EQ(b->s2, 0.0);
    }
    EXPECT_EQ(e->feedback().loopSignal(), 0.0);
    EXPECT_EQ(e->mixer().duckEnvelope(), 0.0);
    EXPECT_TRUE(e->reverb().silent());
    // Feedback was 7 during the noise and 2 was set just before reset. Landing exactly on the
    // law's value for 2 shows that no glide is left to run.
    EXPECT_EQ(e->feedback().gain(), te1::dialLaw(te1::feedbackLawDb, 2.0));
    // A mix of 90 percent arrives as 0.9 at once.
    EXPECT_EQ(e->mixer().mixNow(), 0.9);
    // The low cut of 300 Hz is still set, so its weight has to stand at full and not partway
    // through a ramp.
    EXPECT_EQ(e->feedback().lowCutWeight(), 1.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(e->loop().headGain(k), e->loop().headGainTarget(k));
    // Mode 3 leaves head 1 and the reverb off, so both have to reach exactly zero although mode 4
    // was playing before.
    EXPECT_EQ(e->loop().headGain(0), 0.0);
    EXPECT_EQ(e->reverbLevel(), 0.0);
}

TEST(Reset, SetsHeadAndReverbGainsFromTheMode)
{
    struct Case
    {
        int mode;
        double headDb[3]; // -999 for a silent head
        double reverb;
        double feedbackToneDb;
    };
    // A marker, not a level. It is copied unchanged into the table, so the exact comparison with
    // it below is reliable.
    const double off = -999.0;
    // Each active head: the head-count level plus its trim; out-of-range modes are clamped.
    const Case cases[] = {
        {0, {0.0, off, off}, 0.0, 0.0},
        {3, {off, -2.95 + 1.1, -2.95 - 0.4}, 0.0, -1.34},
        {7, {-2.95, -2.95 + 1.1, off}, 1.0, -1.34},
        {10, {-4.7, -4.7 + 1.1, -4.7 - 0.4}, 1.0, -2.12},
        {11, {off, off, off}, 1.0, 0.0},
        {-4, {0.0, off, off}, 0.0, 0.0},
        {15, {off, off, off}, 1.0, 0.0},
    };
    // One engine serves all cases without another prepare, so each row also shows that reset
    // leaves nothing of the previous mode behind.
    auto e = preparedEngine(48000.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        te1::EngineSettings s;
        s.mode = c.mode;
        // set has to come first: reset jumps to whatever targets are current.
        e->set(s);
        e->reset();
        for (int i = 0; i < 3; ++i)
        {
            // In mode 3, head 2 plays at -2.95 + 1.1 = -1.85 dB, a gain of about 0.808, and head 3
            // at -3.35 dB, about 0.680. With all three heads on, the common level drops to -4.7
            // dB.
            const double expected = c.headDb[i] == off ? 0.0 : std::pow(10.0, c.headDb[i] / 20.0);
            EXPECT_NEAR(e->loop().headGain(i), expected, 1e-12) << "head " << i + 1;
            EXPECT_EQ(e->loop().headGainTarget(i), e->loop().headGain(i));
        }
        EXPECT_EQ(e->reverbLevel(), c.reverb);
        // The tone depth follows the number of active heads: 0 dB for one or none, -1.34 dB for
        // two (about 0.857) and -2.12 dB for three.
        EXPECT_NEAR(e->feedback().toneDepth(), std::pow(10.0, c.feedbackToneDb / 20.0), 1e-12);
    }
}

TEST(Reset, SetsTheAgeWeightsWithoutACrossfade)
{
    auto e = preparedEngine(48000.0);
    te1::EngineSettings s;
    s.age = 2;
    e->set(s);
    e->reset();
    // The weights are one-hot: the chosen age has it all and the others exactly nothing, with no
    // fade from the age set up by prepare.
    EXPECT_EQ(e->colour().ageWeight(0), 0.0);
    EXPECT_EQ(e->colour().ageWeight(1), 0.0);
    EXPECT_EQ(e->colour().ageWeight(2), 1.0);
    EXPECT_FALSE(e->colour().crossfading());
}

TEST(Prepare, MatchesFiltersOnlyWhereMatchingIsInForce)
{
    struct Case
    {
        double fs;
        bool enabled;
        bool matching;
        bool dryAllpassOn;
    };
    // Matching needs at least 44 kHz and a rate more than 0.5 Hz away from 48 kHz; the dry allpass is
    // chosen at 44.1 kHz only (at 96 kHz the least-squares fit wins without one).
    const Case cases[] = {
        {48000.0, true, false, false}, {47999.6, true, false, false}, {48000.4, true, false, false},
        {44100.0, true, true, true},   {44000.0, true, true, true},   {43999.0, true, false, false},
        {32000.0, true, false, false}, {96000.0, true, true, false},  {44100.0, false, false, false}};
    // The rows sit close to each limit: 44000 still matches and 43999 does not, while 47999.6 and
    // 48000.4 lie only 0.4 Hz from 48 kHz and count as equal to it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fs << " Hz, enabled " << c.enabled);
        auto e = std::make_unique<RidoZeze>();
        // The flag is set before prepare because the filters are designed there.
        e->setMatching(c.enabled);
        e->prepare(c.fs, 1, 1);
        EXPECT_EQ(e->matching(), c.matching);
        // A coefficient of exactly 1 makes the allpass (x + z^-1) / (1 + x z^-1) pass its input
        // unchanged, so anything below 1 means it is in use.
        EXPECT_EQ(e->mixer().dryAllpassCoef() < 1.0, c.dryAllpassOn);

        const te1::Biquad& tone = e->feedback().tone();
        // Both are the same low-pass and differ only in the rate they are designed for: the
        // engine's own for the direct case, 48 kHz for the target of the match.
        const te1::rm::Coef poleMapped = te1::rm::poleMappedLowpass(350.0, 0.85, c.fs);
        const te1::rm::Coef reference = te1::rm::poleMappedLowpass(350.0, 0.85, 48000.0);
        if (c.matching)
        {
            // Matched designs hit the 48 kHz reference at their match points.
            for (double f : {0.0, 3000.0, 7000.0, 11000.0, 15000.0})
                EXPECT_NEAR(gainDb(tone, f, c.fs), gainDb(reference, f, 48000.0), 1e-6) << f;
            // A nonzero second tap shows that the one-poles were matched too; the direct design
            // leaves the pair at 1 and 0.
            EXPECT_NE(e->recordInput().lowpassPre()[1], 0.0);
            EXPECT_NE(e->colour().agePre(1)[1], 0.0);
            EXPECT_NE(e->colour().speedOnePolePre()[1], 0.0);
        }
        else
        {
            // Compared bit for bit, since without matching the engine should take this design as
            // it is. The pole-mapped numerator is b0 alone, hence b1 = 0.
            EXPECT_EQ(tone.b0, poleMapped.b0);
            EXPECT_EQ(tone.a1, poleMapped.a1);
            EXPECT_EQ(tone.a2, poleMapped.a2);
            EXPECT_EQ(tone.b1, 0.0);
            EXPECT_EQ(e->recordInput().lowpassPre()[0], 1.0);
            EXPECT_EQ(e->recordInput().lowpassPre()[1], 0.0);
            EXPECT_EQ(e->colour().agePre(1)[0], 1.0);
            EXPECT_EQ(e->colour().agePre(1)[1], 0.0);
            // Despite its name, matchedLowpass at the engine's rate is the direct design here; it
            // does not involve the match to the 48 kHz reference.
            const te1::rm::Coef direct = te1::rm::matchedLowpass(23520.0, 0.506, c.fs);
            EXPECT_EQ(e->mixer().dryLowpassSection().b0, direct.b0);
            EXPECT_EQ(e->mixer().dryLowpassSection().a1, direct.a1);
            EXPECT_EQ(e->mixer().dryLowpassSection().b2, 0.0);
        }
    }
}

TEST(Prepare, LimitsCookbookCornersBelowTheNyquistFrequency)
{
    auto e = std::make_unique<RidoZeze>();
    te1::EngineSettings s;
    // At a rate of 32 kHz, 16 kHz is exactly the Nyquist frequency, where a cookbook section
    // cannot be designed usefully. 1 kHz lies well below the limit and stays as set.
    s.highCut = 16000.0;
    s.lowCut = 1000.0;
    e->set(s);
    e->prepare(32000.0, 1, 1);
    // The cookbook section has gain Q at its corner: 16 kHz is designed at 0.45 * 32 kHz.
    EXPECT_NEAR(gainDb(e->feedback().highCut(), 14400.0, 32000.0), 20.0 * std::log10(0.7071), 1e-9);
    EXPECT_NEAR(gainDb(e->feedback().lowCut(), 1000.0, 32000.0), 20.0 * std::log10(0.7071), 1e-9);
    // Only the design is limited. The reported corner stays at the requested 16 kHz.
    EXPECT_EQ(e->feedback().highCutCorner(), 16000.0);
    EXPECT_EQ(e->feedback().lowCutCorner(), 1000.0);
}

TEST(Prepare, EveryFilterIsFiniteAndStableAtEveryRate)
{
    // The list straddles both matching limits and runs down to 8 kHz, where a 20 kHz high cut lies
    // far above the Nyquist frequency of 4 kHz.
    const double rates[] = {8000.0,  11025.0,  16000.0,  22050.0,  32000.0, 43999.0, 44000.0,
                            44100.0, 47999.6,  48000.0,  48000.4,  50000.0, 64000.0, 88200.0,
                            96000.0, 176400.0, 192000.0, 352800.0, 384000.0};
    struct Setting
    {
        double bass, treble, lowCut, highCut, speed;
    };
    const Setting settings[] = {{0.0, 0.0, 20.0, 1000.0, 1.0},
                                {5.0, 5.0, 100.0, 8000.0, 1.326},
                                {10.0, 10.0, 1000.0, 20000.0, 2.559},
                                {3.0, 8.0, 20.0, 20000.0, 0.001}};
    for (double fs : rates)
        for (const Setting& s : settings)
        {
            SCOPED_TRACE(testing::Message() << fs << " Hz, bass " << s.bass << ", speed " << s.speed);
            auto e = std::make_unique<RidoZeze>();
            te1::EngineSettings t;
            t.bass = s.bass;
            t.treble = s.treble;
            t.lowCut = s.lowCut;
            t.highCut = s.highCut;
            e->set(t);
            e->prepare(fs, 2, 2);
            // prepare leaves the engine's tape at speed 1, so its own playback stage could not
            // show the other speeds. A separate stage is designed at each speed instead, here for
            // age 1.
            const te1::PlaybackColour playback = playbackAt(fs, 1, s.speed);

            for (const te1::Biquad* b :
                 {&e->feedback().lowCut(), &e->feedback().highCut(), &playback.highpass(),
                  &e->feedback().tone(), &playback.speedTwoPole(), &e->tone().bassSection(),
                  &playback.ageTwoPole(0), &playback.ageTwoPole(1), &playback.ageTwoPole(2)})
            {
                EXPECT_TRUE(testing_response::finite(*b));
                EXPECT_TRUE(testing_response::stable(*b));
            }
            const te1::rm::Coef dry = e->mixer().dryLowpassSection();
            EXPECT_TRUE(testing_response::finite(dry));
            EXPECT_TRUE(testing_response::stable(dry));
            EXPECT_GE(e->mixer().dryAllpassCoef(), 0.8);
            EXPECT_LE(e->mixer().dryAllpassCoef(), 1.0);
            const te1::rm::Coef shelf = e->tone().trebleSection();
            EXPECT_TRUE(testing_response::finite(shelf));
            // A first-order section has its single pole at -a1, so this bound is its whole
            // stability condition.
            EXPECT_LT(std::abs(shelf.a1), 1.0);
            // One-poles: 0 < g <= 1 puts the pole 1 - g in [0, 1).
            for (double g : {e->recordInput().highpassCoefficient(), e->recordInput().lowpassCoefficient(),
                             playback.speedOnePole(), playback.ageOnePole(0), playback.ageOnePole(1),
                             playback.ageOnePole(2)})
            {
                EXPECT_GT(g, 0.0);
                EXPECT_LE(g, 1.0);
            }
            for (double c :
                 {e->recordInput().lowpassPre()[0], e->recordInput().lowpassPre()[1],
                  playback.speedOnePolePre()[0], playback.speedOnePolePre()[1], playback.agePre(1)[0],
                  playback.agePre(1)[1], playback.agePre(2)[0], playback.agePre(2)[1], playback.driveGain()})
                EXPECT_TRUE(std::isfinite(c));
            EXPECT_GT(playback.driveGain(), 0.0);
            // The glides' one-pole coefficients, from the shortest time constant to the longest.
            for (double time : {0.005, 0.02, 0.03, 0.05, 0.192, 0.616})
            {
                // At 0 a glide would never move and at 1 it would jump in one sample. The extremes
                // are 0.005 s at 8 kHz, 40 samples, and 0.616 s at 384 kHz, about 236500 samples.
                EXPECT_GT(te1::smoothingCoef(time, fs), 0.0);
                EXPECT_LT(te1::smoothingCoef(time, fs), 1.0);
            }
        }
}

TEST(Prepare, SetsUpTheSpringForTheRateAndTheMatchingFlag)
{
    auto e = preparedEngine(48000.0);
    // The lines are set in time, not samples: 1008 samples at 48 kHz are 21 ms. At 44.1 kHz the
    // same time is 926.1 samples, hence the 926 below.
    EXPECT_EQ(e->reverb().lineLengthOf(0), 1008);
    EXPECT_EQ(e->reverb().lineLengthOf(1), 1167);
    EXPECT_EQ(e->reverb().lineLengthOf(2), 1277);
    EXPECT_FALSE(e->reverb().matching());

    // The same engine is prepared again, so the line lengths have to follow the new rate and not
    // stay as first set up.
    e->prepare(44100.0, 1, 1);
    EXPECT_EQ(e->reverb().lineLengthOf(0), 926);
    EXPECT_TRUE(e->reverb().matching());

    e->setMatching(false);
    // The rate stays the same, so only the flag can have turned matching off in the reverb.
    e->prepare(44100.0, 1, 1);
    EXPECT_FALSE(e->reverb().matching());
}
