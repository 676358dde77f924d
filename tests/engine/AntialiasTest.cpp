#include "Spectrum.h"

#include "engine/RidoZeze.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

namespace
{

// Settings as the cases of the folded tones were measured: wet only, the tape steady.
te1::EngineSettings toneSettings(double input, double feedback, bool antialias)
{
    te1::EngineSettings s;
    s.input = input;
    s.feedback = feedback;
    s.wetOnly = true;
    s.wowDepth = 0.0;
    s.antialias = antialias;
    return s;
}

// A sine through the engine, mono, in blocks of 512: 4.6 s for the repeats to settle, then the points that
// the spectrum takes.
std::vector<double> renderTone(double fs, double hz, double dbfs, const te1::EngineSettings& s)
{
    auto e = std::make_unique<te1::RidoZeze>();
    e->set(s);
    e->prepare(fs, 1, 1);
    e->transport().settle();
    // The splice's dip would put sidebands on the tone.
    e->transport().spliceOf().moveTo(10.0);
    const std::size_t frames = static_cast<std::size_t>(4.6 * fs) + Spectrum::pointsFor(fs);
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    std::vector<double> out(frames);
    double x[512];
    for (std::size_t at = 0; at < frames; at += 512)
    {
        const int n = static_cast<int>(std::min<std::size_t>(512, frames - at));
        for (int i = 0; i < n; ++i)
            x[i] = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(at + i) / fs);
        const double* in[1] = {x};
        double* y[1] = {out.data() + at};
        e->set(s);
        e->process(in, y, n);
    }
    return out;
}

struct Folded
{
    double db;
    double hz;
};

// The loudest component more than 30 Hz from every harmonic, in dB below the tone.
Folded foldedOf(double fs, double hz, double dbfs, const te1::EngineSettings& s)
{
    const Spectrum spectrum(renderTone(fs, hz, dbfs, s), fs, Spectrum::pointsFor(fs));
    const Spectrum::Component c = spectrum.loudestBetweenHarmonics(hz, 30.0);
    return {20.0 * std::log10(c.amplitude / spectrum.amplitudeAt(hz)), c.hz};
}

struct ToneCase
{
    double hz;
    double dbfs;
    double input;
    double feedback;
    double limitDb;
};
// Driven hard into the saturation, and at the default settings; off, these fold tones back at -27, -52 and
// -61 dB at 48 kHz.
constexpr ToneCase kToneCases[] = {
    {7000.0, -3.0, 10.0, 6.0, -60.0}, {10000.0, -12.0, 5.0, 3.0, -80.0}, {5000.0, -12.0, 5.0, 3.0, -80.0}};

} // namespace

TEST(Antialias, TheSaturationsFoldedTonesStayBelowTheirLimitsAtTheCommonRates)
{
    // The limits are the figures asked for; measured, the worst are 4.7 dB (driven) and 8.6 dB (default
    // settings) below them, and the spectrum reads components 30 Hz from the tone true to below -100 dB.
    for (const double fs : {44100.0, 48000.0})
        for (const ToneCase& c : kToneCases)
        {
            const Folded on = foldedOf(fs, c.hz, c.dbfs, toneSettings(c.input, c.feedback, true));
            EXPECT_LE(on.db, c.limitDb) << fs << " Hz, " << c.hz << " Hz tone: " << on.hz << " Hz";
        }
}

TEST(Antialias, AtHighRatesTheFoldedTonesGetNoLouder)
{
    // Little folds back at these rates anyway; what is left (the faint hum among it) may move by the
    // spectrum's reading of it, 0.5 dB.
    for (const double fs : {96000.0, 192000.0})
        for (const ToneCase& c : kToneCases)
        {
            const Folded off = foldedOf(fs, c.hz, c.dbfs, toneSettings(c.input, c.feedback, false));
            const Folded on = foldedOf(fs, c.hz, c.dbfs, toneSettings(c.input, c.feedback, true));
            EXPECT_LE(on.db, off.db + 0.5) << fs << " Hz, " << c.hz << " Hz tone: " << on.hz << " Hz";
        }
}

TEST(Antialias, BelowTheFoldingTheSoundStaysTheMachines)
{
    // A 1 kHz tone at -6 dBFS at the default settings: its level within 0.1 dB, every harmonic up to 5 kHz
    // above -100 dB within 0.5 dB (the oversampling's filters pass this band flat within 1e-6 dB; what moves
    // is the loop's phase, by their few samples of delay).
    for (const double fs : {44100.0, 48000.0})
    {
        const std::size_t points = Spectrum::pointsFor(fs);
        const Spectrum off(renderTone(fs, 1000.0, -6.0, toneSettings(5.0, 3.0, false)), fs, points);
        const Spectrum on(renderTone(fs, 1000.0, -6.0, toneSettings(5.0, 3.0, true)), fs, points);
        const double tone = off.amplitudeAt(1000.0);
        EXPECT_NEAR(20.0 * std::log10(on.amplitudeAt(1000.0) / tone), 0.0, 0.1) << fs << " Hz";
        int compared = 0;
        for (int k = 2; k * 1000.0 <= 5000.0; ++k)
        {
            const double harmonic = off.amplitudeAt(k * 1000.0);
            if (harmonic < 1e-5 * tone)
                continue;
            ++compared;
            EXPECT_NEAR(20.0 * std::log10(on.amplitudeAt(k * 1000.0) / harmonic), 0.0, 0.5)
                << fs << " Hz, harmonic " << k;
        }
        EXPECT_GE(compared, 2) << "the tone's odd harmonics are there to compare";
    }
}

namespace
{

// A busy render, as the processor drives the engine: stereo noise and a tone into every head and the
// spring, the loop near its limit, the tape age changed part way; the FNV-1a hash of its float output.
std::uint64_t busyRenderHash(double fs)
{
    auto e = std::make_unique<te1::RidoZeze>();
    te1::EngineSettings s;
    s.mode = 10;
    s.input = 8.0;
    s.feedback = 6.5;
    s.reverb = 5.0;
    e->set(s);
    e->prepare(fs, 2, 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    std::uint64_t hash = 14695981039346656037ull;
    float left[512];
    float right[512];
    const int frames = static_cast<int>(0.8 * fs);
    for (int at = 0; at < frames; at += 512)
    {
        if (at >= frames / 2)
            s.age = 2;
        for (int i = 0; i < 512; ++i)
        {
            const float tone = 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 3000.0 * (at + i) / fs));
            left[i] = tone + noise(rng);
            right[i] = noise(rng);
        }
        float* io[2] = {left, right};
        e->set(s);
        e->process(io, io, 512);
        for (const float* channel : {left, right})
            for (int i = 0; i < 512; ++i)
            {
                std::uint32_t bits;
                std::memcpy(&bits, &channel[i], sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
    }
    return hash;
}

} // namespace

TEST(Antialias, OffTheEngineRendersBitForBitAsBeforeTheSwitchExisted)
{
    // Hashes of the renders of the engine before the switch was added, at a rate that matches the
    // filters' responses and one that designs them directly. A change meant to move the sound moves them.
    // They were taken on x86-64; other architectures fuse some products and round them differently.
#if !defined(__x86_64__)
    GTEST_SKIP() << "the pinned hashes are of x86-64 renders";
#endif
    EXPECT_EQ(busyRenderHash(48000.0), 0x95a9e0d7bf5a24a5ull);
    EXPECT_EQ(busyRenderHash(44100.0), 0xb33b0749141a491bull);
}

TEST(Antialias, TurningItOnOrOffMidToneMakesNoClick)
{
    // The oversampled playback runs a few samples later: a switch at once would jump by about a third of
    // the tone's level. Over the fade the output may move from sample to sample no more than the tone
    // itself moves with the switch either way (2 % for the harmonics that the fade's mix of the two adds).
    const double fs = 48000.0;
    auto e = std::make_unique<te1::RidoZeze>();
    te1::EngineSettings s = toneSettings(5.0, 3.0, false);
    e->set(s);
    e->prepare(fs, 1, 1);
    e->transport().settle();
    e->transport().spliceOf().moveTo(10.0);
    const int blocks = 400;
    std::vector<double> out(static_cast<std::size_t>(blocks) * 512);
    double x[512];
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i)
            x[i] = 0.5 * std::sin(2.0 * M_PI * 1000.0 * (b * 512 + i) / fs);
        s.antialias = b >= 300 && b < 350;
        const double* in[1] = {x};
        double* y[1] = {out.data() + b * 512};
        e->set(s);
        e->process(in, y, 512);
    }
    const auto largestStep = [&out](int fromBlock, int toBlock)
    {
        double step = 0.0;
        for (std::size_t n = static_cast<std::size_t>(fromBlock) * 512 + 1;
             n < static_cast<std::size_t>(toBlock) * 512; ++n)
            step = std::max(step, std::fabs(out[n] - out[n - 1]));
        return step;
    };
    const double steady = std::max(largestStep(250, 300), largestStep(320, 350));
    ASSERT_GT(steady, 0.01) << "the tone plays";
    EXPECT_LE(largestStep(300, 301), 1.02 * steady) << "turned on";
    EXPECT_LE(largestStep(350, 351), 1.02 * steady) << "turned off";
}
