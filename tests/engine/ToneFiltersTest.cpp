/*
 * Checks the tone, playback, feedback and record-input filters in two ways. The first group reads
 * coefficients from a prepared engine or stage, turns them into gains or pole corners and compares
 * these with closed-form designs, holding matched rates against the 48 kHz design. The second
 * group sends noise through a stage in runs of several lengths and demands bit-equal samples,
 * against a straight per-sample form of the stage or against the first run length. Those
 * comparisons need both sides to start from the same state and to get their setting changes at the
 * same sample.
 */
#include "EngineFixture.h"
#include "FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using te1::RidoZeze;
using testing_response::FirstOrder;
using testing_response::gainDb;
using testing_response::response;

namespace
{
// Both kinds of design are covered: 32 and 48 kHz use the direct one, 44.1 and 96 kHz the matched
// one.
const double kRates[] = {32000.0, 44100.0, 48000.0, 96000.0, 192000.0};
// The highest probe must stay below 16 kHz, the Nyquist frequency of the lowest rate above.
const double kProbeHz[] = {20.0, 100.0, 249.1, 1000.0, 5000.0, 12000.0};

// Carries over just the first-order terms, so it describes the treble section only as long as that
// section has one zero and one pole.
FirstOrder shelfOf(const RidoZeze& e)
{
    const te1::rm::Coef c = e.tone().trebleSection();
    return {c.b0, c.b1, 0.0, c.a1};
}

// bass and treble as dial positions over ten.
std::unique_ptr<RidoZeze> engineWithTone(double fs, double bass, double treble)
{
    auto e = std::make_unique<RidoZeze>();
    te1::EngineSettings s;
    s.bass = 10.0 * bass;
    s.treble = 10.0 * treble;
    // The settings go in before prepare because the callers read the coefficients straight away,
    // without running a sample that could move them.
    e->set(s);
    e->prepare(fs, 1, 1);
    return e;
}

// Inverts pole = exp(-2 pi f / fs), and serves for a real zero too. The argument must lie between
// 0 and 1. At 48 kHz a pole of 0.8711 gives 0.138 * 48000 / (2 pi), about 1054 Hz.
double cornerOfPole(double pole, double fs)
{
    return -std::log(pole) * fs / (2.0 * testing_response::kPi);
}
} // namespace

TEST(ToneFilters, BassAndTrebleAreExactlyFlatAtTheMiddle)
{
    for (double fs : kRates)
    {
        SCOPED_TRACE(fs);
        auto e = engineWithTone(fs, 0.5, 0.5);
        // Numerator equal to denominator, so flat to the last bit.
        EXPECT_EQ(e->tone().bassSection().b0, 1.0);
        // The denominator's leading coefficient is taken as 1, which is why b0 is held against 1
        // and the other pairs against each other.
        EXPECT_EQ(e->tone().bassSection().b1, e->tone().bassSection().a1);
        EXPECT_EQ(e->tone().bassSection().b2, e->tone().bassSection().a2);
        EXPECT_EQ(shelfOf(*e).b0, 1.0);
        EXPECT_EQ(shelfOf(*e).b1, shelfOf(*e).a1);
    }
}

TEST(ToneFilters, BassEndsAreMirrorImages)
{
    for (double fs : kRates)
    {
        SCOPED_TRACE(fs);
        auto boost = engineWithTone(fs, 1.0, 0.5);
        auto cut = engineWithTone(fs, 0.0, 0.5);
        // At 0 Hz the shelf shows its full depth: 19.06 dB is a factor of about 8.97.
        EXPECT_NEAR(gainDb(boost->tone().bassSection(), 0.0, fs), 19.06, 1e-9);
        EXPECT_NEAR(gainDb(cut->tone().bassSection(), 0.0, fs), -19.06, 1e-9);
        // The magnitude of the product is the product of the gains, so 1 means that boost and cut
        // cancel in dB at that frequency. Their phases are not compared.
        for (double f : kProbeHz)
            EXPECT_NEAR(std::abs(response(boost->tone().bassSection(), f, fs) *
                                 response(cut->tone().bassSection(), f, fs)),
                        1.0, 1e-9)
                << f;
        // A shelf, not a tilt: well above its corner it is flat again (within 0.05 dB at 5 kHz).
        EXPECT_NEAR(gainDb(boost->tone().bassSection(), 5000.0, fs), 0.0, 0.05);
    }
}

TEST(ToneFilters, TrebleEndsBoostAndCutBetweenTheirCorners)
{
    // Direct designs (no matching at 48 kHz): the zero and pole sit at the table's corners.
    auto boost = engineWithTone(48000.0, 0.5, 1.0);
    auto cut = engineWithTone(48000.0, 0.5, 0.0);
    const FirstOrder up = shelfOf(*boost);
    const FirstOrder down = shelfOf(*cut);
    EXPECT_NEAR(gainDb(up, 0.0, 48000.0), 0.0, 1e-9);
    EXPECT_NEAR(gainDb(down, 0.0, 48000.0), 0.0, 1e-9);
    // A first-order shelf that is flat at 0 Hz rises by the ratio of its pole corner to its zero
    // corner. 17.97 dB is a factor of 7.916, so the boost's pole belongs at 7.916 * 1054.1, about
    // 8344 Hz. The cut swaps the roles: its pole is the lower corner and its zero sits 8.166 times
    // higher, near 10.5 kHz.
    const double boostGain = std::pow(10.0, 17.97 / 20.0);
    const double cutGain = std::pow(10.0, 18.24 / 20.0);
    // b0 + b1 / z is zero at z = -b1 / b0, and 1 + a1 / z at z = -a1; both are turned back into
    // hertz here.
    EXPECT_NEAR(cornerOfPole(-up.b1 / up.b0, 48000.0), 1054.1, 1e-6);
    EXPECT_NEAR(cornerOfPole(-up.a1, 48000.0), boostGain * 1054.1, 1e-6);
    EXPECT_NEAR(cornerOfPole(-down.b1 / down.b0, 48000.0), cutGain * 1286.4, 1e-6);
    EXPECT_NEAR(cornerOfPole(-down.a1, 48000.0), 1286.4, 1e-6);
    // Monotonic and never beyond the table's depth.
    double lastUp = 0.0;
    double lastDown = 0.0;
    // Steps of 10 % from 20 Hz end near 23.1 kHz, just under the Nyquist frequency, and lastUp
    // keeps the gain found there for the check after the loop. As both running values start at 0
    // dB, the first step also requires that the boost does not cut and the cut does not boost.
    for (double f = 20.0; f < 24000.0; f *= 1.1)
    {
        const double u = gainDb(up, f, 48000.0);
        const double d = gainDb(down, f, 48000.0);
        EXPECT_GE(u, lastUp) << f;
        EXPECT_LE(d, lastDown) << f;
        EXPECT_LT(u, 17.97);
        EXPECT_GT(d, -18.24);
        lastUp = u;
        lastDown = d;
    }
    EXPECT_GT(lastUp, 16.5); // nearly the full boost near the Nyquist frequency
}

TEST(ToneFilters, MatchedTrebleShelfHitsItsPrototypeAtTheMatchPoints)
{
    auto e = engineWithTone(44100.0, 0.5, 1.0);
    // Without matching the comparison below would hold a direct 44.1 kHz design against a 48 kHz
    // one, and these differ away from 0 Hz.
    ASSERT_TRUE(e->matching());
    const double g = std::pow(10.0, 17.97 / 20.0);
    // The prototype is built by hand at 48 kHz: the zero lands at 0.8711 and the pole at 0.3355.
    const double pz = std::exp(-2.0 * testing_response::kPi * 1054.1 / 48000.0);
    const double pp = std::exp(-2.0 * testing_response::kPi * g * 1054.1 / 48000.0);
    // Scales the gain at 0 Hz to b0 (1 - pz) / (1 - pp) = 1; here b0 is about 5.156.
    const double b0 = (1.0 - pp) / (1.0 - pz);
    const FirstOrder prototype{b0, -b0 * pz, 0.0, -pp};
    // Three frequencies pin down the three coefficients b0, b1 and a1. The curves may part between
    // these points, so the tight tolerance applies just here. Each filter is evaluated at its own
    // sample rate for the same frequency in hertz.
    for (double f : {0.0, 6000.0, 14000.0})
        EXPECT_NEAR(gainDb(shelfOf(*e), f, 44100.0), gainDb(prototype, f, 48000.0), 1e-9) << f;
}

TEST(ToneFilters, AgeChainZeroPassesTheSignalUnchangedAtEveryRate)
{
    for (double fs : kRates)
    {
        auto e = preparedEngine(fs);
        const te1::PlaybackColour& c = e->colour();
        EXPECT_EQ(c.agePre(0)[0], 1.0) << fs;
        EXPECT_EQ(c.agePre(0)[1], 0.0);
        // With a gain of 1 the step o += g (x - o) lands on its input and keeps nothing of the old
        // state, so the pole is at 0.
        EXPECT_EQ(c.ageOnePole(0), 1.0);
        EXPECT_EQ(c.ageTwoPole(0).b0, 1.0);
        EXPECT_EQ(c.ageTwoPole(0).b1, 0.0);
        EXPECT_EQ(c.ageTwoPole(0).b2, 0.0);
        EXPECT_EQ(c.ageTwoPole(0).a1, 0.0);
        EXPECT_EQ(c.ageTwoPole(0).a2, 0.0);
    }
}

TEST(ToneFilters, MatchedAgeChainsFollowTheir48kHzReferences)
{
    auto e = preparedEngine(44100.0);
    ASSERT_TRUE(e->matching());
    // The tables start at age 1, hence the k - 1 below; age 0 has no corner because it passes the
    // signal through.
    const double onePoleHz[] = {5625.0, 3868.0};
    const double twoPoleHz[] = {9267.0, 7798.0};
    const double twoPoleQ[] = {0.902, 0.961};
    for (int k = 1; k <= 2; ++k)
    {
        SCOPED_TRACE(k);
        const te1::PlaybackColour& chains = e->colour();
        // The step keeps 1 - g of its old state, so its pole is 1 - g and the a1 of the equivalent
        // section is g - 1.
        const double g = chains.ageOnePole(k);
        // As it runs: o += g (pre0 x + pre1 x[n-1] - o).
        const FirstOrder onePole{g * chains.agePre(k)[0], g * chains.agePre(k)[1], 0.0, g - 1.0};
        // For age 1 the pole is exp(-0.7363), about 0.479, and the 1 - p in the numerator brings
        // the gain at 0 Hz to 1.
        const double p = std::exp(-2.0 * testing_response::kPi * onePoleHz[k - 1] / 48000.0);
        const FirstOrder onePoleReference{1.0 - p, 0.0, 0.0, -p};
        for (double f : {0.0, 6000.0, 14000.0})
            EXPECT_NEAR(gainDb(onePole, f, 44100.0), gainDb(onePoleReference, f, 48000.0), 1e-9) << f;
        const te1::rm::Coef twoPoleReference =
            te1::rm::poleMappedLowpass(twoPoleHz[k - 1], twoPoleQ[k - 1], 48000.0);
        // Five frequencies for the five coefficients of a two-pole section, the highest still
        // below the 22.05 kHz Nyquist frequency.
        for (double f : {0.0, 3000.0, 7000.0, 11000.0, 15000.0})
            EXPECT_NEAR(gainDb(chains.ageTwoPole(k), f, 44100.0), gainDb(twoPoleReference, f, 48000.0), 1e-8)
                << f;
    }
}

TEST(ToneFilters, PlaybackLowpassesFollowTheTapeSpeed)
{
    struct Case
    {
        double speed;
        double onePoleHz;
        double twoPoleHz;
    };
    // At the middle of the rate dial the base corners; the rest from the speed laws (four digits).
    const double fast = 2.559 / 1.326;
    const double slow = 1.0 / 1.326;
    // Each corner is its base value times the speed ratio raised to that filter's exponent. At
    // speed 1.0 the ratio is 0.754, which gives about 2346 Hz for the one-pole and 5403 Hz for the
    // two-pole, so the one-pole reacts far more strongly to speed.
    const Case cases[] = {{1.326, 3897.0, 5959.0},
                          {2.559, 3897.0 * std::pow(fast, 1.798), 5959.0 * std::pow(fast, 0.347)},
                          {1.0, 3897.0 * std::pow(slow, 1.798), 5959.0 * std::pow(slow, 0.347)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        const te1::PlaybackColour e = playbackAt(48000.0, 1, c.speed);
        EXPECT_EQ(e.designedSpeed(), c.speed);
        // speedOnePole is the step's gain, so the pole is what remains of 1.
        EXPECT_NEAR(cornerOfPole(1.0 - e.speedOnePole(), 48000.0), c.onePoleHz, 1e-6);
        // Pole-mapped: radius exp(-w / 2Q).
        const double w = -2.0 * 0.841 * std::log(std::sqrt(e.speedTwoPole().a2));
        // a2 is the product of the two conjugate poles, hence the radius squared, and w = -2 Q
        // ln(radius) with Q = 0.841. For 5959 Hz w is 0.780, the radius 0.629 and a2 0.396.
        EXPECT_NEAR(w * 48000.0 / (2.0 * testing_response::kPi), c.twoPoleHz, 1e-6);
        EXPECT_NEAR(gainDb(e.speedTwoPole(), 0.0, 48000.0), 0.0, 1e-9);
    }
    // These two check the expected values themselves against the rounded figures, so a mistyped
    // exponent in the table does not go unnoticed.
    EXPECT_NEAR(cases[1].onePoleHz, 12700.0, 50.0); // "about 12.7 kHz and 7.5 kHz"
    EXPECT_NEAR(cases[1].twoPoleHz, 7500.0, 50.0);
}

TEST(ToneFilters, DriveRestoresTheLevelOfOneKilohertzAtTheBaseCorners)
{
    struct Case
    {
        double fs;
        double toleranceDb;
    };
    // Direct designs give exactly 0 dB; matched ones match at other points than 1 kHz.
    const Case cases[] = {{48000.0, 1e-9}, {32000.0, 1e-9}, {44100.0, 0.02}, {96000.0, 0.02}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fs);
        const te1::PlaybackColour e = playbackAt(c.fs, 1, te1::speedLaw[5]);
        // The pre-filter has a zero but no pole, so its a1 is 0.
        const FirstOrder pre{e.speedOnePolePre()[0], e.speedOnePolePre()[1], 0.0, 0.0};
        const FirstOrder onePole{e.speedOnePole(), 0.0, 0.0, e.speedOnePole() - 1.0};
        // The sections run in series, so their gains in dB add up. The age chain is left out
        // although the stage is at age 1: the drive makes up for the speed's filters alone.
        const double chainDb = gainDb(e.highpass(), 1000.0, c.fs) + gainDb(pre, 1000.0, c.fs) +
                               gainDb(onePole, 1000.0, c.fs) + gainDb(e.speedTwoPole(), 1000.0, c.fs);
        EXPECT_NEAR(chainDb + 20.0 * std::log10(e.driveGain()), 0.0, c.toleranceDb);
    }
}

TEST(ToneFilters, AgeChangeStartsAOnceOnlyCrossfade)
{
    te1::PlaybackColour c = playbackAt(48000.0, 1, te1::speedLaw[5]);
    // The ramp's length in samples; the step counts below need it to be above 101.
    const int length = te1::gainRampLength(48000.0);
    EXPECT_FALSE(c.crossfading());
    c.design(2, te1::speedLaw[5]);
    ASSERT_TRUE(c.crossfading());
    c.stepAgeRamp();
    EXPECT_DOUBLE_EQ(c.ageWeight(0), 0.0);
    EXPECT_DOUBLE_EQ(c.ageWeight(1), 1.0 - 1.0 / length);
    EXPECT_DOUBLE_EQ(c.ageWeight(2), 1.0 / length);
    // A later redesign for another reason does not restart the crossfade.
    for (int n = 1; n < 100; ++n)
        c.stepAgeRamp();
    // 100 steps have been taken by now. Had this call restarted the ramp, the next weight would be
    // 1 / length instead of 101 / length.
    c.design(2, te1::speedLaw[5]);
    c.stepAgeRamp();
    EXPECT_NEAR(c.ageWeight(2), 101.0 / length, 1e-12);
    // Brings the total to exactly length steps, after which the weights must be exactly 0 and 1,
    // with no rounding left over from the ramp.
    for (int n = 101; n < length; ++n)
        c.stepAgeRamp();
    EXPECT_FALSE(c.crossfading());
    EXPECT_EQ(c.ageWeight(1), 0.0);
    EXPECT_EQ(c.ageWeight(2), 1.0);
}

namespace
{
// Noise at the level of a loud head sum, the same on every call.
std::vector<double> noise(std::size_t n, double level)
{
    // A new generator with a fixed seed on each call. The standard leaves the distribution's
    // arithmetic to the library, so the values may differ between platforms; the tests compare
    // outputs made from the same noise and do not depend on them.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-level, level);
    std::vector<double> x(n);
    for (double& v : x)
        v = dist(rng);
    return x;
}

// Runs `in` through `run(in, out, count)` in runs of `length` samples.
template <typename Run> std::vector<double> inRuns(const std::vector<double>& in, int length, Run run)
{
    std::vector<double> out(in.size());
    for (std::size_t at = 0; at < in.size(); at += static_cast<std::size_t>(length))
    {
        // The last run is cut to what is left: 4096 samples in runs of 17 end with one of 16. The
        // callback also gets the run's start, between the output and the count, so that it can
        // find its place in a parallel array or spot a setting change.
        const int count = static_cast<int>(std::min(in.size() - at, static_cast<std::size_t>(length)));
        run(in.data() + at, out.data() + at, static_cast<int>(at), count);
    }
    return out;
}

// 64 divides into groups of four, 17 and 5 leave one sample over, and 1 never fills a group. Where
// a test keeps the first output as its reference, that is the one from runs of 64.
const int kRunLengths[] = {64, 17, 5, 1};
} // namespace

// The stages keep their filters in registers over a run of samples and vector lanes for the age chains:
// the same operations in the same order as one section at a time, so the samples must be the same bits.
TEST(StageRuns, PlaybackColourMatchesItsChainSectionBySection)
{
    // Two age changes, so that each chain is heard through a crossfade; the weights come from a twin
    // stage taken one sample at a time.
    struct Case
    {
        double fs;
        // The age the stage is built with, the one chosen at sample 0 and the one chosen at the
        // second change.
        int ages[3];
    };
    const Case cases[] = {
        {48000.0, {1, 2, 0}}, {48000.0, {0, 1, 2}}, {44100.0, {2, 0, 1}}, {96000.0, {1, 0, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fs);
        SCOPED_TRACE(c.ages[0]);
        te1::PlaybackColour colour = playbackAt(c.fs, c.ages[0], te1::speedLaw[5]);
        // Copied before the first design call, so both start from the same ramp state.
        te1::PlaybackColour twin = colour;
        te1::Biquad highpass = colour.highpass();
        te1::Biquad lowpass = colour.speedTwoPole();
        te1::Biquad age[3] = {colour.ageTwoPole(0), colour.ageTwoPole(1), colour.ageTwoPole(2)};
        double preIn = 0.0;
        double onePole = 0.0;
        double ageOnePole[3] = {0.0, 0.0, 0.0};
        double agePreIn = 0.0;
        const bool matching = te1::rm::matchesAt(c.fs);
        const std::vector<double> in = noise(static_cast<std::size_t>(0.7 * c.fs), 0.8);
        // Rounded down to a multiple of 64, because the callback can change the age only where a
        // run starts. At 48 kHz this is 262 * 64 = 16768.
        const int second = static_cast<int>(0.35 * c.fs) / 64 * 64;
        // The speed stays at the designed one, so the coefficients of the speed's filters do not
        // change and the straight loop may read them from the stage after it has finished.
        std::vector<te1::TapeTransport::Motion> still(in.size());
        for (te1::TapeTransport::Motion& m : still)
            m.speed = te1::speedLaw[5];
        const std::vector<double> out =
            inRuns(in, 64,
                   [&](const double* x, double* y, int at, int count)
                   {
                       if (at == 0 || at == second)
                           colour.design(c.ages[at == 0 ? 1 : 2], te1::speedLaw[5]);
                       colour.process(x, still.data() + at, y, count);
                   });
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            if (n == 0 || n == static_cast<std::size_t>(second))
                twin.design(c.ages[n == 0 ? 1 : 2], te1::speedLaw[5]);
            double ignored = 0.0;
            // One silent sample moves the twin's crossfade on before its weights are read; its
            // output is not used.
            twin.process(&ignored, still.data(), &ignored, 1);

            const double(&pre)[2] = colour.speedOnePolePre();
            double v = highpass.process(in[n]);
            if (matching)
            {
                // The pre-filter needs the previous input, not its own previous output, so v is
                // saved before it is overwritten.
                const double u = v;
                v = pre[0] * v + pre[1] * preIn;
                preIn = u;
            }
            te1::onePoleStep(onePole, colour.speedOnePole(), v);
            const double s = colour.saturate(lowpass.process(onePole) * colour.driveGain());
            double aged[3];
            // The three chains run on every sample, heard or not, so a chain that fades in already
            // carries the history of the signal.
            for (int k = 0; k < 3; ++k)
            {
                const std::array<double, 2> p = colour.agePre(k);
                const double z = matching ? p[0] * s + p[1] * agePreIn : s;
                te1::onePoleStep(ageOnePole[k], colour.ageOnePole(k), z);
                aged[k] = age[k].process(ageOnePole[k]);
            }
            // Updated after the loop because the three chains share this previous input.
            agePreIn = s;
            const double expected =
                twin.crossfading()
                    ? twin.ageWeight(0) * aged[0] + twin.ageWeight(1) * aged[1] + twin.ageWeight(2) * aged[2]
                    : aged[c.ages[n < static_cast<std::size_t>(second) ? 1 : 2]];
            ASSERT_EQ(out[n], expected) << "sample " << n;
        }
        // The second change leaves about 0.35 s, which must be enough for the ramp to finish;
        // otherwise the plain single-chain branch above would not have been reached after it.
        EXPECT_FALSE(colour.crossfading());
    }
}

TEST(StageRuns, PlaybackColourGivesTheSameSamplesInRunsOfAnyLength)
{
    // The tape speeds up by a fifth, so that the speed's low-passes are redesigned every few hundred samples
    // wherever a run starts, while the age crossfades from 1 to 2 and ends within a run.
    for (double fs : {48000.0, 44100.0})
    {
        SCOPED_TRACE(fs);
        const std::vector<double> in = noise(static_cast<std::size_t>(0.4 * fs), 0.8);
        std::vector<te1::TapeTransport::Motion> motion(in.size());
        for (std::size_t n = 0; n < motion.size(); ++n)
            motion[n].speed = 1.0 + 0.2 * static_cast<double>(n) / static_cast<double>(motion.size());
        std::vector<double> first;
        for (int length : kRunLengths)
        {
            SCOPED_TRACE(length);
            te1::PlaybackColour colour = playbackAt(fs, 1, 1.0);
            colour.design(2, 1.0);
            const std::vector<double> out = inRuns(in, length,
                                                   [&](const double* x, double* y, int at, int count)
                                                   { colour.process(x, motion.data() + at, y, count); });
            EXPECT_FALSE(colour.crossfading());
            // The speed ends just below 1.2, so a last design above 1.19 shows that the redesigns
            // went on until the end of the signal.
            EXPECT_GT(colour.designedSpeed(), 1.19);
            if (first.empty())
                first = out;
            for (std::size_t n = 0; n < out.size(); ++n)
                ASSERT_EQ(out[n], first[n]) << "sample " << n;
        }
    }
}

TEST(StageRuns, EchoToneMatchesItsShelvesWhetherTheTrebleRestsOrGlides)
{
    // The straight form reads the shelves' coefficients after each single sample, when the treble's glide
    // has moved them for it; the runs must give its samples while the treble rests and while it glides.
    for (double fs : {48000.0, 44100.0})
    {
        SCOPED_TRACE(fs);
        te1::rm::Matcher matcher;
        matcher.fs = fs;
        const std::vector<double> in = noise(static_cast<std::size_t>(0.5 * fs), 0.3);
        const std::size_t turn = in.size() / 3;
        // The dials are set before the reset so that both forms begin with the treble at rest and
        // the glide starts at the turn.
        const auto setUp = [&](te1::EchoTone& tone)
        {
            tone.prepare(fs, matcher, te1::rm::matchesAt(fs));
            tone.setBass(0.8);
            tone.setTreble(0.3);
            tone.reset();
            tone.design();
        };
        std::vector<double> straight(in.size());
        {
            te1::EchoTone tone;
            setUp(tone);
            te1::Biquad bass = tone.bassSection();
            double shelfState = 0.0;
            for (std::size_t n = 0; n < in.size(); ++n)
            {
                if (n == turn)
                    tone.setTreble(0.9);
                double ignored = 0.0;
                // Takes one silent sample to move the glide, then reads the coefficients: the
                // order matters, as a shelf read before this call would lag by a sample.
                tone.process(&ignored, &ignored, 1);
                const te1::rm::Coef shelf = tone.trebleSection();
                const double e = bass.process(in[n]);
                // Transposed form: the state holds b1 e - a1 y for the next sample. Another
                // arrangement of the same filter could round differently and fail the exact
                // comparison.
                straight[n] = shelf.b0 * e + shelfState;
                shelfState = shelf.b1 * e - shelf.a1 * straight[n];
            }
        }
        for (int length : kRunLengths)
        {
            SCOPED_TRACE(length);
            te1::EchoTone tone;
            setUp(tone);
            const std::vector<double> out = inRuns(
                in, length,
                [&](const double* x, double* y, int at, int count)
                {
                    if (static_cast<std::size_t>(at) <= turn && turn < static_cast<std::size_t>(at + count))
                    {
                        // Splits the run that holds the turn so that the dial moves at the same
                        // sample for each length. At 44.1 kHz the turn is sample 7350; the run of
                        // 64 from 7296 is split into 54 and 10. When a run starts on the turn, the
                        // first part has a count of 0.
                        const int before = static_cast<int>(turn) - at;
                        tone.process(x, y, before);
                        tone.setTreble(0.9);
                        tone.process(x + before, y + before, count - before);
                    }
                    else
                        tone.process(x, y, count);
                });
            for (std::size_t n = 0; n < out.size(); ++n)
                ASSERT_EQ(out[n], straight[n]) << "sample " << n;
        }
    }
}

TEST(StageRuns, LoopFeedbackFeedsTheSameSamplesWhetherItsGlidesRestOrRun)
{
    // At rest (the gain settled, the tone's depth still, the cuts off or settled at their corners) a run
    // keeps the filters in registers: it must feed what the straight form feeds. The gliding gain and the
    // cuts' fades, taken sample by sample until they settle, must feed the same samples in runs of any
    // length.
    const double fs = 48000.0;
    te1::rm::Matcher matcher;
    matcher.fs = fs;
    const std::vector<double> in = noise(24000, 0.5);
    struct Case
    {
        const char* what;
        bool glide;
        bool cutsFrom;
        bool cutsTo;
    };
    const Case cases[] = {{"at rest", false, false, false},
                          {"cuts in", false, true, true},
                          {"gain gliding", true, false, false},
                          {"cuts fading in", false, false, true},
                          {"cuts fading out", false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Settled cases are compared with the straight form, the others with the output of the
        // first run length.
        const bool settled = !c.glide && c.cutsFrom == c.cutsTo;
        std::vector<double> first;
        for (int length : kRunLengths)
        {
            SCOPED_TRACE(length);
            te1::LoopFeedback loop;
            loop.setLowCut(c.cutsFrom, 300.0);
            loop.setHighCut(c.cutsFrom, 3000.0);
            loop.prepare(fs, matcher, false);
            loop.setGain(0.5);
            loop.reset(7);
            // Set after the reset, so the gain starts at 0.5 and has to glide to 0.9. The cut
            // switches below come after it for the same reason.
            if (c.glide)
                loop.setGain(0.9);
            loop.setLowCut(c.cutsTo, 300.0);
            loop.setHighCut(c.cutsTo, 3000.0);
            te1::Biquad tone = loop.tone();
            te1::Biquad low = loop.lowCut();
            te1::Biquad high = loop.highCut();
            const double depth = loop.toneDepth();
            // At a depth of 1 the toned part would drop out of the sum and the tone filter would
            // go untested.
            ASSERT_LT(depth, 1.0);
            const std::vector<double> out = inRuns(
                in, length, [&](const double* x, double* y, int, int count) { loop.run(x, y, count); });
            EXPECT_NEAR(loop.gain(), c.glide ? 0.9 : 0.5, 1e-6);
            EXPECT_EQ(loop.lowCutWeight(), c.cutsTo ? 1.0 : 0.0);
            if (!settled)
            {
                if (first.empty())
                    first = out;
                for (std::size_t n = 0; n < out.size(); ++n)
                    ASSERT_EQ(out[n], first[n]) << "sample " << n;
                continue;
            }
            // The loop feeds back what it took in one sample earlier, so the first output comes
            // from silence.
            double fedBack = 0.0;
            for (std::size_t n = 0; n < out.size(); ++n)
            {
                const double toned = tone.process(fedBack);
                // The blend equals depth * fedBack + (1 - depth) * toned, written in the form
                // whose rounding the stage must reproduce; 0.5 is the settled gain.
                ASSERT_EQ(out[n], (fedBack + (depth - 1.0) * (fedBack - toned)) * 0.5) << "sample " << n;
                fedBack = in[n];
                if (c.cutsTo)
                {
                    // The cuts act on the incoming sample before it is stored, low cut first. The
                    // factor 1.0 stands for the weight of a cut that is fully in.
                    fedBack += (low.process(fedBack) - fedBack) * 1.0;
                    fedBack += (high.process(fedBack) - fedBack) * 1.0;
                }
            }
        }
    }
}

TEST(StageRuns, RecordInputConditionsAndHumsTheSameInRunsOfAnyLength)
{
    // Runs of four and more make the hum's harmonics four samples side by side, shorter ones one by one.
    for (double fs : {48000.0, 44100.0})
    {
        SCOPED_TRACE(fs);
        te1::rm::Matcher matcher;
        matcher.fs = fs;
        const std::vector<double> in = noise(4096, 0.5);
        std::vector<double> first[2];
        for (int length : kRunLengths)
        {
            SCOPED_TRACE(length);
            te1::RecordInput input;
            input.prepare(fs, matcher, te1::rm::matchesAt(fs));
            input.reset();
            input.resync();
            // Braced initialisers are evaluated from left to right, so the whole signal is
            // conditioned before the hum is made, whatever the run length.
            const std::vector<double> out[2] = {
                inRuns(in, length,
                       [&](const double* x, double* y, int, int count) { input.condition(x, y, count); }),
                inRuns(in, length, [&](const double*, double* y, int, int count) { input.hum(y, count); })};
            // Without audible hum the comparison below would pass on silence.
            EXPECT_GT(*std::max_element(out[1].begin(), out[1].end()), 1e-7) << "the hum sounds";
            for (int k = 0; k < 2; ++k)
            {
                if (first[k].empty())
                    first[k] = out[k];
                for (std::size_t n = 0; n < in.size(); ++n)
                    ASSERT_EQ(out[k][n], first[k][n]) << (k == 0 ? "input" : "hum") << ", sample " << n;
            }
        }
    }
}
