// Renders and times one revision's engine the way the processor drives it, so that two revisions can be
// set side by side: built once against each tree by bench/compare-engines.
//
//   driver list                           the case names
//   driver render DIR                     every case into DIR/NAME.f32 (interleaved float)
//   driver diff DIR_A DIR_B               the largest sample difference, per case and overall
//   driver bench CASE BLOCK SECONDS       ns of process CPU time per frame over SECONDS of a render after a
//                                         warm-up (the copies of the input included)
//   driver spring                         per rate, the largest difference of the spring from its
//                                         processReference(), at the reverb dial's top (for trees whose
//                                         reference runs the chains in double)
#include "engine/RidoZeze.h"
#include "engine/Spring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#if __has_include("engine/Laws.h")
#include "engine/Laws.h"
#define KORVANE_DRIVER_LAWS 1
#endif

#if __has_include("engine/EngineSettings.h")
#include "engine/EngineSettings.h"
// Chooses between the two pairs of push and runBlock below, so render and main compile unchanged
// whether the engine takes a settings struct or bare fields.
#define KORVANE_DRIVER_SETTINGS 1
#endif

namespace
{

// The controls in the units the panel shows, with the plug-in's defaults.
struct Controls
{
    // The dials run from 0 to 10. The variant of push that writes fields divides rate, note, bass
    // and treble by 10 and hands the level dials to the engine's own laws.
    double input = 5.0;
    double rate = 5.0;
    double note = 4.0;
    bool sync = false;
    double bpm = 120.0;
    double feedback = 3.0;
    double echo = 5.0;
    double reverb = 0.0;
    double output = 5.0;
    double bass = 5.0;
    double treble = 5.0;
    int mode = 0;
    int age = 1;
    bool splice = false;
    bool wetOnly = false;
    bool echoIn = true;
    // Pans run from -100 to 100 with 0 in the centre, and the wow depth is a percentage that may
    // go up to 200.
    double echoPan = 0.0;
    double reverbPan = 0.0;
    double wowDepth = 100.0;
    double mix = 50.0;
    double duck = 0.0;
    double duckRelease = 250.0;
    // The two cuts count as off at these end values, not as filters at 20 Hz and 20 kHz.
    double lowCut = 20.0;
    double highCut = 20000.0;
};

// A render: the controls at the start and, from `changeAt` seconds on, the changed ones.
struct Case
{
    std::string name;
    double fs = 48000.0;
    int channels = 2;
    double seconds = 4.0;
    Controls start;
    Controls later;
    // The default lies beyond the end of a render, so a case that leaves it alone never reaches
    // `later`.
    double changeAt = 1e9;
    // Seconds at the start that are rendered but not timed.
    double warmup = 0.0;
};

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

#ifdef KORVANE_DRIVER_SETTINGS
// Values cross in panel units, neither scaled nor clamped here. Only `active` has no control
// behind it; the field-based push sets its power target to 1 in the same place.
te1::EngineSettings settingsOf(const Controls& c)
{
    te1::EngineSettings s;
    s.input = c.input;
    s.rate = c.rate;
    s.note = c.note;
    s.sync = c.sync;
    s.bpm = c.bpm;
    s.feedback = c.feedback;
    s.echo = c.echo;
    s.reverb = c.reverb;
    s.output = c.output;
    s.bass = c.bass;
    s.treble = c.treble;
    s.mode = c.mode;
    s.age = c.age;
    s.splice = c.splice;
    s.wetOnly = c.wetOnly;
    s.echoIn = c.echoIn;
    s.echoPan = c.echoPan;
    s.reverbPan = c.reverbPan;
    s.wowDepth = c.wowDepth;
    s.mix = c.mix;
    s.duck = c.duck;
    s.duckRelease = c.duckRelease;
    s.lowCut = c.lowCut;
    s.highCut = c.highCut;
    s.active = true;
    return s;
}

void push(te1::RidoZeze& e, const Controls& c)
{
    e.set(settingsOf(c));
}

void runBlock(te1::RidoZeze& e, const float* const* in, float* const* out, int n)
{
    e.process(in, out, n);
}
#else
// The processor's push of the revisions whose engine takes its parameters as fields.
void push(te1::RidoZeze& e, const Controls& c)
{
    using E = te1::RidoZeze;
    // The tempo is written here, and rate, note and sync further down, all ahead of the
    // updateTransport call, so that it runs on one consistent set of values.
    e.bpm = c.bpm;
    e.smoothedParam[E::kInputGain].target = E::dialLaw(E::inputLawDb, c.input);
    e.smoothedParam[E::kEchoGain].target = E::dialLaw(E::echoLawDb, c.echo);
    e.smoothedParam[E::kReverbGain].target = E::dialLaw(E::reverbLawDb, c.reverb);
    e.smoothedParam[E::kOutputGain].target = E::outputLaw(c.output);
    e.smoothedParam[E::kFeedbackGain].target = E::dialLaw(E::feedbackLawDb, c.feedback);
    const double bass = clamp01(c.bass / 10.0);
    // Flagged only on a real change: prepareBlock redesigns the filters whenever filtersDirty is
    // set, and push runs before every block.
    if (bass != e.bass)
    {
        e.bass = bass;
        e.filtersDirty = true;
    }
    const double treble = clamp01(c.treble / 10.0);
    // Compared with the target, not the current value. The current value glides over many samples,
    // and comparing with it would ask for a redesign at every block of the glide.
    if (treble != e.treble.target)
    {
        e.treble.target = treble;
        e.filtersDirty = true;
    }
    e.rateKnob = clamp01(c.rate / 10.0);
    e.noteKnob = clamp01(c.note / 10.0);
    e.syncOn = c.sync;
    e.updateTransport();
    e.mode = std::clamp(c.mode, 0, 11);
    const int age = std::clamp(c.age, 0, 2);
    if (age != e.age)
    {
        e.age = age;
        e.filtersDirty = true;
    }
    // The splice is placed only when the switch changes, in either direction. Assigned on every
    // push, its position would follow the tape instead of staying at one spot.
    if (c.splice != e.spliceOn)
    {
        e.spliceOn = c.splice;
        e.splicePosition = e.tapePosition;
    }
    e.smoothedParam[E::kWetOnly].target = c.wetOnly ? 1.0 : 0.0;
    e.smoothedParam[E::kEchoIn].target = c.echoIn ? 1.0 : 0.0;
    // Maps -100..100 to 0..1: the -60 used in some cases becomes -0.3 + 0.5 = 0.2.
    e.smoothedParam[E::kEchoPan].target = clamp01(c.echoPan / 200.0 + 0.5);
    e.smoothedParam[E::kReverbPan].target = clamp01(c.reverbPan / 200.0 + 0.5);
    e.wowDepthControl.target = std::clamp(c.wowDepth / 100.0, 0.0, 2.0);
    e.mix.target = clamp01(c.mix / 100.0);
    e.duckAmount.target = clamp01(c.duck / 100.0);
    e.duckReleaseMs = std::clamp(c.duckRelease, 50.0, 1000.0);
    // One-pole coefficient for a time constant in milliseconds: 250 ms at 48 kHz is 12000 samples,
    // which gives about 1/12000 per sample.
    e.duckReleaseCoef = 1.0 - std::exp(-1000.0 / (e.sampleRate * e.duckReleaseMs));
    // The processor compares the float control values; these doubles hold floats' values.
    if (static_cast<float>(c.lowCut) <= 20.002f)
        e.lowCutWeight.target = 0.0;
    else
    {
        // The cutoff is written only while the cut is on. Switched off, it keeps its last
        // frequency, so the loop filter fades out where it was instead of sweeping to the end of
        // its range.
        e.lowCutHz = std::clamp(c.lowCut, 20.0, 1000.0);
        e.lowCutWeight.target = 1.0;
    }
    if (static_cast<float>(c.highCut) >= 19998.0f)
        e.highCutWeight.target = 0.0;
    else
    {
        e.highCutHz = std::clamp(c.highCut, 1000.0, 20000.0);
        e.highCutWeight.target = 1.0;
    }
    e.smoothedParam[E::kPower].target = 1.0;
}

// Does by hand what process does in the other variant: the per-block work once, then one sample
// after another.
void runBlock(te1::RidoZeze& e, const float* const* in, float* const* out, int n)
{
    e.prepareBlock();
    const int ins = e.numInputs;
    const int outs = e.numOutputs;
    for (int i = 0; i < n; ++i)
    {
        // Both inputs are read into x before an output is written, which lets render pass the same
        // buffers for input and output.
        double x[2];
        double y[2];
        for (int c = 0; c < 2; ++c)
        {
            // With one input, the second entry repeats the first channel.
            const float v = in[std::min(c, ins - 1)][i];
            // The comparison is false for a NaN as well, so NaNs, infinities and values from 10000
            // up become silence. Let through, a NaN would be recorded and come round again with
            // the feedback.
            x[c] = std::fabs(v) < 10000.0f ? v : 0.0f;
        }
        e.processSample(x, y);
        for (int c = 0; c < outs; ++c)
            out[c][i] = static_cast<float>(y[c]);
    }
}
#endif

// Deterministic programme: noise bursts over a low tone, different on each channel.
std::vector<float> programme(int channel, std::size_t frames, double fs)
{
    std::vector<float> v(frames);
    // Each channel has its own fixed seed, 12345 and 13322, so the same noise comes out in both
    // builds.
    std::uint32_t seed = 12345u + 977u * static_cast<std::uint32_t>(channel);
    for (std::size_t n = 0; n < frames; ++n)
    {
        // Unsigned overflow wraps by definition, so the sequence is repeatable. The top 24 bits
        // are then scaled to -1..1.
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 2.0;
        const double t = static_cast<double>(n) / fs;
        // A burst fills the first 50 ms of every 0.7 s and leaves a gap in which echoes can be
        // told from the input. The tone is 110 Hz on channel 0 and 165 Hz on channel 1.
        const double burst = std::fmod(t, 0.7) < 0.05 ? 0.5 : 0.0;
        const double tone = 0.1 * std::sin(2.0 * 3.14159265358979323846 * (110.0 + 55.0 * channel) * t);
        v[n] = static_cast<float>(burst * noise + tone);
    }
    return v;
}

// Every rate renders every mode; the first three came first, so their cases keep their settings.
constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0, 32000.0, 88200.0, 176400.0, 192000.0};

std::vector<Case> cases()
{
    std::vector<Case> list;
    int index = 0;
    for (double fs : kRates)
        for (int mode = 0; mode < 12; ++mode, ++index)
        {
            Case c;
            c.fs = fs;
            c.channels = index % 2 == 0 ? 2 : 1;
            Controls& s = c.start;
            s.mode = mode;
            s.sync = index % 3 == 1;
            s.note = index % 11;
            s.bpm = 90.0 + 7.0 * index;
            s.rate = (index * 3) % 11;
            s.age = index % 3;
            s.feedback = index % 4 == 0 ? 9.0 : 6.0;
            s.reverb = 6.0;
            s.echo = 6.0;
            s.bass = (index * 7) % 11;
            s.treble = (index * 5) % 11;
            s.echoPan = index % 5 == 0 ? -60.0 : 30.0;
            s.reverbPan = index % 5 == 0 ? 80.0 : -20.0;
            s.wowDepth = index % 4 == 3 ? 180.0 : 100.0;
            s.mix = index % 6 == 5 ? 100.0 : 50.0;
            if (index % 3 == 1)
            {
                s.lowCut = 150.0;
                s.highCut = 4000.0;
            }
            if (index % 4 == 2)
                s.duck = 70.0;
            s.wetOnly = index % 7 == 3;
            // Half-way through: another mode, age and tone, the splice moved, the cuts switched.
            c.later = s;
            c.later.mode = (mode + 5) % 12;
            c.later.age = (s.age + 1) % 3;
            c.later.treble = 10.0 - s.treble;
            c.later.bass = 10.0 - s.bass;
            c.later.splice = true;
            c.later.rate = 10.0 - s.rate;
            c.later.lowCut = index % 3 == 1 ? 20.0 : 300.0;
            c.later.highCut = index % 3 == 1 ? 20000.0 : 2500.0;
            c.changeAt = 2.0;
            c.name = "mode" + std::to_string(mode) + "-" + std::to_string(static_cast<int>(fs)) + "-" +
                     (c.channels == 2 ? "stereo" : "mono");
            list.push_back(c);
        }
    // The reverb alone at the top of its dial, and the heaviest mode with it half-way, at every rate.
    for (double fs : kRates)
    {
        Case alone;
        alone.fs = fs;
        alone.start.mode = 11;
        alone.start.reverb = 10.0;
        alone.name = "reverb10-" + std::to_string(static_cast<int>(fs)) + "-stereo";
        list.push_back(alone);
        Case heavy;
        heavy.fs = fs;
        heavy.start.mode = 10;
        heavy.start.reverb = 5.0;
        heavy.start.feedback = 5.0;
        heavy.name = "mode10-reverb5-" + std::to_string(static_cast<int>(fs)) + "-stereo";
        list.push_back(heavy);
    }
    // Long enough for the heads to pass the splice many turns on.
    Case longRun;
    longRun.name = "long-mode10-48000-stereo";
    longRun.seconds = 150.0;
    longRun.start.mode = 10;
    longRun.start.reverb = 5.0;
    longRun.start.feedback = 6.0;
    longRun.start.rate = 10.0;
    list.push_back(longRun);
    return list;
}

// The benchmark cases: the heaviest mode and the lightest, stereo at 48 kHz, timed after five seconds
// in which the tape reaches its speed and the heads first pass the splice.
Case benchCase(const std::string& name, double seconds)
{
    Case c;
    c.name = name;
    c.warmup = 5.0;
    c.seconds = c.warmup + seconds;
    // Only the exact name mode0 selects mode 0; any other name runs mode 10.
    c.start.mode = name == "mode0" ? 0 : 10;
    c.start.reverb = 5.0;
    c.start.feedback = 6.0;
    return c;
}

// The samples stay empty unless render is asked to keep them, and timedFrames stays zero until the
// clock starts.
struct Rendered
{
    std::vector<float> interleaved;
    double cpuSeconds = 0.0;
    std::size_t timedFrames = 0;
};

// Counts CPU time used by this process, so waiting and other programs do not enter it. Only the
// difference of two readings means anything.
double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Processes in place, block by block, pushing the controls before each block.
Rendered render(const Case& c, int block, bool keep)
{
#if defined(__x86_64__)
    // The processor flushes denormals for every block.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    const std::size_t frames = static_cast<std::size_t>(std::lround(c.seconds * c.fs));
    std::vector<float> source[2] = {programme(0, frames, c.fs), programme(1, frames, c.fs)};
    auto e = std::make_unique<te1::RidoZeze>();
    // The start controls go in ahead of prepare, and the loop pushes them again from its first
    // block on.
    push(*e, c.start);
    e->prepare(c.fs, c.channels, c.channels);

    Rendered r;
    if (keep)
        r.interleaved.resize(frames * static_cast<std::size_t>(c.channels));
    std::vector<float> buffer[2] = {std::vector<float>(static_cast<std::size_t>(block)),
                                    std::vector<float>(static_cast<std::size_t>(block))};
    const std::size_t changeFrame = static_cast<std::size_t>(c.changeAt * c.fs);
    // Timed as a whole from the first block after the warm-up: a clock read costs a system call, too
    // much to take per small block.
    const std::size_t warmupFrames = static_cast<std::size_t>(c.warmup * c.fs);
    double t0 = 0.0;
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(block))
    {
        // A zero timedFrames marks that the clock has not started. With five seconds of warm-up at
        // 48 kHz and blocks of 512, frame 240000 lies inside a block, so timing starts at frame
        // 240128.
        if (at >= warmupFrames && r.timedFrames == 0)
        {
            r.timedFrames = frames - at;
            t0 = cpuNow();
        }
        // The last block may be short: four seconds at 44.1 kHz are 176400 frames, 344 full blocks
        // and one of 272.
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), frames - at));
        for (int ch = 0; ch < 2; ++ch)
            std::copy(source[ch].begin() + static_cast<std::ptrdiff_t>(at),
                      source[ch].begin() + static_cast<std::ptrdiff_t>(at) + n, buffer[ch].begin());
        float* channels[2] = {buffer[0].data(), buffer[1].data()};
        // A change takes effect at a block boundary: with blocks of 512, two seconds at 48 kHz is
        // frame 96000, and the new controls arrive at frame 96256.
        push(*e, at >= changeFrame ? c.later : c.start);
        runBlock(*e, channels, channels, n);
        if (keep)
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < c.channels; ++ch)
                    r.interleaved[(at + static_cast<std::size_t>(i)) * static_cast<std::size_t>(c.channels) +
                                  static_cast<std::size_t>(ch)] = buffer[ch][static_cast<std::size_t>(i)];
    }
    r.cpuSeconds = cpuNow() - t0;
    return r;
}

// Reads headerless floats. A file that cannot be opened gives an empty vector, which diff reports
// as a missing render.
std::vector<float> readFloats(const std::string& path)
{
    std::vector<float> v;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        float buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, sizeof(float), 4096, f)) > 0)
            v.insert(v.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return v;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: driver list | render DIR | diff DIR_A DIR_B | bench CASE BLOCK SECONDS | spring\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list")
    {
        for (const Case& c : cases())
            std::printf("%s\n", c.name.c_str());
        return 0;
    }
    if (command == "render" && argc == 3)
    {
        for (const Case& c : cases())
        {
            const Rendered r = render(c, 512, true);
            const std::string path = std::string(argv[2]) + "/" + c.name + ".f32";
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(r.interleaved.data(), sizeof(float), r.interleaved.size(), f) !=
                                    r.interleaved.size())
            {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::fclose(f);
        }
        return 0;
    }
    if (command == "diff" && argc == 4)
    {
        double worst = 0.0;
        std::string worstCase;
        for (const Case& c : cases())
        {
            const std::vector<float> a = readFloats(std::string(argv[2]) + "/" + c.name + ".f32");
            const std::vector<float> b = readFloats(std::string(argv[3]) + "/" + c.name + ".f32");
            if (a.empty() || a.size() != b.size())
            {
                std::fprintf(stderr, "%s: renders missing or of different lengths\n", c.name.c_str());
                return 1;
            }
            double d = 0.0;
            for (std::size_t n = 0; n < a.size(); ++n)
                d = std::max(d, static_cast<double>(std::fabs(a[n] - b[n])));
            // A NaN on one side only is the largest difference there is.
            for (std::size_t n = 0; n < a.size(); ++n)
                if (std::isnan(a[n]) != std::isnan(b[n]))
                    d = INFINITY;
            std::printf("  %-28s %10.3g  (%7.1f dBFS)\n", c.name.c_str(), d, 20.0 * std::log10(d + 1e-30));
            if (d >= worst)
            {
                worst = d;
                worstCase = c.name;
            }
        }
        std::printf("largest difference %.3g (%.1f dBFS) in %s\n", worst, 20.0 * std::log10(worst + 1e-30),
                    worstCase.c_str());
        return 0;
    }
#ifdef KORVANE_DRIVER_LAWS
    if (command == "spring" && argc == 2)
    {
        const double level = te1::dialLaw(te1::reverbLawDb, 10.0);
        for (double fs : kRates)
        {
            const std::vector<float> in = programme(0, static_cast<std::size_t>(4.0 * fs), fs);
            auto reference = std::make_unique<te1::Spring>();
            auto spring = std::make_unique<te1::Spring>();
            reference->prepare(fs, true);
            spring->prepare(fs, true);
            double d = 0.0;
            for (float x : in)
                d = std::max(d, level * std::fabs(spring->process(x) - reference->processReference(x)));
            std::printf("  %-8.0f %10.3g  (%7.1f dBFS)\n", fs, d, 20.0 * std::log10(d + 1e-30));
        }
        return 0;
    }
#endif
    if (command == "bench" && argc == 5)
    {
        const Case c = benchCase(argv[2], std::atof(argv[4]));
        const int block = std::max(std::atoi(argv[3]), 1);
        const Rendered r = render(c, block, false);
        std::printf("%.3f\n", 1e9 * r.cpuSeconds / static_cast<double>(r.timedFrames));
        return 0;
    }
    return usage();
}
