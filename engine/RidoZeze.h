#pragma once

#include "Biquad.h"
#include "FilterDesign.h"
#include "LoopWrap.h"
#include "Spring.h"

#include <cstdint>
#include <vector>

namespace te1
{

// The tape echo engine: one tape loop with a record head and three playback heads, the electronics around
// it, a hum generator and the spring reverb. Real-time contract: prepare() sizes every buffer (the two tape
// rings and the spring's lines); reset(), the filter updates and the block and sample processing allocate
// nothing, lock nothing and never throw. All arithmetic is double; only tape samples and spring lines are
// stored as floats. Fields are public: the processor's push writes the parameter fields directly.
class RidoZeze
{
public:
    using Biquad = te1::Biquad;

    // A one-pole smoothed value (or a linear glide: the mover decides).
    struct Smoothed
    {
        double current = 0.0;
        double target = 0.0;
    };

    // A linear ramp over gainRampLength samples.
    struct Ramp
    {
        double current = 0.0;
        double target = 0.0;
        double increment = 0.0;
        int count = 0;
    };

    // First-order shelf y = b0 x + s; s = b1 x - a1 y.
    struct Shelf
    {
        double b0 = 1.0;
        double b1 = 0.0;
        double a1 = 0.0;
        double s = 0.0;
    };

    // One tape-age chain: pre-section (used only while matching), one-pole, two-pole.
    struct AgeChain
    {
        double pre0 = 1.0;
        double pre1 = 0.0;
        double onePoleCoef = 1.0;
        double onePoleState = 0.0;
        Biquad twoPole;
    };

    // The order of smoothedParam.
    enum SmoothedIndex : int
    {
        kReverbGain = 0,
        kReverbPan,
        kInputGain,
        kEchoGain,
        kOutputGain,
        kFeedbackGain,
        kWetOnly,
        kEchoIn,
        kPower,
        kEchoPan,
        kNumSmoothed
    };

    static constexpr int ringSize = 262144;
    static constexpr int ringMask = ringSize - 1;

    RidoZeze() = default;
    RidoZeze(const RidoZeze&) = delete;
    RidoZeze& operator=(const RidoZeze&) = delete;

    // --- Helpers shared with the processor's push -----------------------------------------------------

    // 10^(dB/20), exactly 0 at or below -150 dB.
    static double dbToGain(double db);
    // Gain of a dial law (11 levels in dB for dial 0..10) at dial value v; linear in amplitude below 1.
    static double dialLaw(const double (&law)[11], double v);
    // Output level: -20 dB at 0, 0 dB at 5, +20 dB at 10, as a gain.
    static double outputLaw(double v);

    // --- Operations -----------------------------------------------------------------------------------

    // Allocates the rings, designs every coefficient for fs, sets up the spring, starts the transport and
    // resets. Channel counts are clamped into 1..2. Throws only std::bad_alloc / std::length_error.
    void prepare(double fs, int ins, int outs);
    // Silences the tape and every filter, sets smoothers to their targets, redesigns the tone filters.
    void reset();
    // Tone, age and playback filters and the drive; clears filtersDirty.
    void updateFilters();
    // The treble shelf from the current (gliding) treble value.
    void setTrebleShelf();
    // The speed-dependent playback low-passes at speedNow.
    void setLoopLowpass();
    // speedFactor and headPos from rateKnob, noteKnob, bpm and syncOn.
    void updateTransport();

    // Once per block after the push: dirty filters, one-shot snaps, the mode's head and reverb targets.
    void prepareBlock();
    // One engine step. x holds the guarded sample of each engine input (numInputs values); y receives each
    // engine output's sample (numOutputs values), the power crossfade with the input included.
    void processSample(const double* x, double* y);

    // --- Steps of processSample -----------------------------------------------------------------------

    // Points the oscillators of the wow, the capstan and the hum at their current phases (once a block, so
    // that the rotation from sample to sample cannot drift).
    void syncOscillators();
    // Turns a (cos, sin) phasor by the angle whose cosine and sine are c and s.
    static void rotate(double (&phasor)[2], double c, double s);
    // The speed smoother: stages, blend followers, speedNow.
    void moveSpeed();
    // Wow and flutter, then the advance of tapePosition and clock by one sample.
    void advanceTape();
    // Splice effects for head k reading the tape at q: returns the read position and sets gain (the level
    // dip, 1 for a head that does not play).
    double spliceRead(int k, double q, bool playing, double& gain);
    // Head k's Catmull-Rom read at readPos, after its forward search; 0 while its gain is 0.
    double readHead(int k, double readPos);
    // Playback electronics, saturation and tape age: the head sum becomes the playback signal.
    double colourPlayback(double headSum);
    // The tape saturation: odd, monotonic, flat at +-0.20023 from saturationLimit up.
    double saturate(double x) const;
    // Loop low and high cut on what goes back to the record head.
    double loopFilter(double p);
    // Envelope of the guarded inputs and the gain it asks of the wet signals.
    double duckGain(const double* x);
    // Pans, dry path, mix and the power crossfade into each output.
    void outputStage(double echo, double reverb, double duck, const double* x, double* y);

    // --- Machine-model constants ----------------------------------------------------------------------

    static constexpr double baseDelay = 0.17591;
    static constexpr double headRatio[3] = {1.0, 1.899, 2.749};
    static constexpr double speedLaw[11] = {1.0,   1.009, 1.04,  1.097, 1.194, 1.326,
                                            1.488, 1.703, 1.941, 2.23,  2.559};
    static constexpr double noteTable[11][3] = {
        {5.0 / 8.0, 1.0, 4.0 / 3.0},         {1.0 / 2.0, 3.0 / 4.0, 5.0 / 4.0},
        {3.0 / 8.0, 2.0 / 3.0, 1.0},         {1.0 / 3.0, 5.0 / 8.0, 3.0 / 4.0},
        {1.0 / 4.0, 1.0 / 2.0, 2.0 / 3.0},   {3.0 / 16.0, 3.0 / 8.0, 5.0 / 8.0},
        {1.0 / 6.0, 1.0 / 3.0, 1.0 / 2.0},   {1.0 / 8.0, 1.0 / 4.0, 3.0 / 8.0},
        {3.0 / 32.0, 3.0 / 16.0, 1.0 / 3.0}, {1.0 / 12.0, 1.0 / 6.0, 1.0 / 4.0},
        {1.0 / 16.0, 1.0 / 8.0, 3.0 / 16.0}};
    static constexpr double headTrimDb[3] = {0.0, 1.1, -0.4};
    static constexpr double headCountDb[4] = {0.0, 0.0, -2.95, -4.7};
    static constexpr double maskGainDb[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    static constexpr double feedbackToneDb[8] = {0.0, 0.0, 0.0, -1.34, 0.0, -1.48, -1.34, -2.12};
    static constexpr double inputLawDb[11] = {-200.0, -16.9, -10.1, -5.8, -2.6, 0.0, 2.1, 4.0, 5.7, 7.2, 8.6};
    static constexpr double echoLawDb[11] = {-200.0, -18.8, -11.3, -6.5, -2.9, 0.0, 2.5, 4.6, 6.5, 8.2, 9.8};
    static constexpr double feedbackLawDb[11] = {-200.0, -38.28, -24.43, -16.33, -10.58, -6.13,
                                                 -2.5,   0.57,   3.38,   5.94,   8.2};
    static constexpr double reverbLawDb[11] = {-200.0, -18.82, -11.31, -6.52, -2.92, 0.0,
                                               2.46,   4.6,    6.49,   8.19,  9.73};
    static constexpr double saturationA = 1.253;
    static constexpr double saturationB = 0.619;
    static constexpr double saturationKnee = 0.2104;
    static constexpr double saturationPower = 4.95;
    static constexpr double playbackHighpassHz = 87.0;
    static constexpr double playbackHighpassQ = 0.474;
    static constexpr double feedbackToneHz = 350.0;
    static constexpr double feedbackToneQ = 0.85;
    static constexpr double inputHighpassHz = 48.0;
    static constexpr double inputLowpassHz = 12500.0;
    static constexpr double dryShelfLowHz = 32.47;
    static constexpr double dryShelfHighHz = 66.28;
    static constexpr double dryLowpassHz = 23520.0;
    static constexpr double dryLowpassQ = 0.506;
    static constexpr double gainRampTime = 0.3;
    static constexpr double headGlideTime = 0.05;
    static constexpr double loopLength = 23.65;
    static constexpr double spliceStart = 0.201;
    static constexpr double slewTimes[4] = {0.192, 0.616, 0.31, 0.49};
    static constexpr double humHz = 60.0;
    static constexpr double humDb = -126.3;
    static constexpr double humHarmDb[7] = {-3.8, -4.8, 0.0, -6.4, -12.6, -17.8, -22.8};
    static constexpr double paramSmoothTime = 0.02;
    static constexpr double wowDepthTime = 0.05;
    static constexpr double mixTime = 0.03;
    static constexpr double duckAttackTime = 0.005;
    static constexpr double cutGlideTime = 0.02;
    static constexpr double powerRampTime = 0.05;
    static constexpr double loopCutQ = 0.7071;
    static constexpr double directLimit = 0.45;       // direct designs limit their corner to this * fs
    static constexpr double referenceLimit = 21600.0; // 0.45 * 48000, for references of those designs
    static constexpr double toneDirectLimit = 0.49;   // the same pair for the tone and playback filters
    static constexpr double toneReferenceLimit = 23520.0;

    // Tone, age and playback filters.
    static constexpr double bassDb[6] = {0.0, 4.95, 8.87, 12.46, 15.87, 19.06};
    static constexpr double bassHz[6] = {159.7, 159.7, 174.9, 192.8, 215.4, 249.1};
    static constexpr double bassZeroQ[6] = {0.357, 0.405, 0.438, 0.462, 0.473, 0.459};
    static constexpr double bassPoleQ[6] = {0.357, 0.314, 0.265, 0.225, 0.196, 0.179};
    static constexpr double trebleBoostDb[6] = {0.0, 1.82, 4.06, 7.14, 11.56, 17.97};
    static constexpr double trebleBoostHz[6] = {702.0, 702.0, 678.0, 798.7, 988.5, 1054.1};
    static constexpr double trebleCutDb[6] = {0.0, 1.82, 4.06, 7.16, 11.61, 18.24};
    static constexpr double trebleCutHz[6] = {923.1, 923.1, 1009.2, 1101.5, 1195.4, 1286.4};
    static constexpr double ageOnePoleHz[3] = {0.0, 5625.0, 3868.0};
    static constexpr double ageTwoPoleHz[3] = {0.0, 9267.0, 7798.0};
    static constexpr double ageTwoPoleQ[3] = {0.7, 0.902, 0.961};
    static constexpr double playbackOnePoleHz = 3897.0;
    static constexpr double playbackOnePoleExp = 1.798;
    static constexpr double playbackTwoPoleHz = 5959.0;
    static constexpr double playbackTwoPoleQ = 0.841;
    static constexpr double playbackTwoPoleExp = 0.347;

    // Tape motion, wow and flutter, splice.
    static constexpr int speedStages = 2;
    static constexpr double speedBlend = 0.73;
    static constexpr double capstanHz = 1.5;
    static constexpr double capstanDepth = 0.0045;
    static constexpr double capstan2Depth[3] = {0.00069, 0.00083, 0.00114};
    static constexpr double capstanSlope = 0.3;
    static constexpr double wowHz[6] = {0.16, 0.32, 0.55, 0.79, 1.0, 1.2};
    static constexpr double wowPhase[6] = {0.0, 1.7, 3.4, 5.1, 6.8, 8.5};
    static constexpr double wowDepth[6] = {0.0002, 0.00051, 0.0003, 0.00024, 0.0001, 0.0002};
    static constexpr double wowAgeScale[3] = {0.5, 1.0, 2.0};
    static constexpr double spliceDipDb = 1.9;
    static constexpr double spliceDipCentre = 0.604;
    static constexpr double spliceDipWidth = 0.62;
    static constexpr double spliceNotchDb[2] = {2.0, 2.9};
    static constexpr double spliceNotchCentre[2] = {0.397, 0.553};
    static constexpr double spliceNotchWidth[2] = {0.0055, 0.019};
    static constexpr double spliceBumpAt = 1.16;
    static constexpr double spliceBumpMs = 7.1;
    static constexpr double spliceBumpTau = 0.45;

    // Output stage.
    static constexpr double echoMakeupDb = -7.87;
    static constexpr double dryTrimDb = 0.026;

    // Modes: active heads (bit 0 = head 1) and whether the reverb sounds.
    static constexpr int kModeHeads[12] = {1, 2, 4, 6, 1, 2, 4, 3, 6, 5, 7, 0};
    static constexpr int kModeRev[12] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};

    // Whether response matching may be used at all.
    int matchEnabled = 1;

    // --- Host configuration (prepare) -----------------------------------------------------------------

    double sampleRate = 48000.0;
    int numInputs = 1;
    int numOutputs = 1;

    // --- Parameter fields (written by the push) -------------------------------------------------------

    double rateKnob = 0.5;
    double noteKnob = 0.4;
    double bpm = 120.0;
    bool syncOn = false;
    int mode = 0;
    int age = 1;
    double bass = 0.5;
    Smoothed treble{0.5, 0.5};
    double lowCutHz = 100.0;
    double highCutHz = 8000.0;
    double duckReleaseMs = 250.0;
    bool spliceOn = false;
    bool filtersDirty = false;
    // Current values and targets in SmoothedIndex order; the push writes the targets.
    Smoothed smoothedParam[kNumSmoothed] = {
        {0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {0.152580839480749, 0.152580839480749},
        {0.0, 0.0}, {1.0, 1.0}, {1.0, 1.0}, {0.5, 0.5}};
    Smoothed wowDepthControl{1.0, 1.0};
    Smoothed mix{0.5, 0.5};
    Smoothed duckAmount{0.0, 0.0};
    Smoothed lowCutWeight{0.0, 0.0};
    Smoothed highCutWeight{0.0, 0.0};

    // --- Tape loop ------------------------------------------------------------------------------------

    std::vector<float> tape;
    std::vector<double> tapeStamp;
    int writeIndex = 0;
    std::int64_t writeCount = 0;
    std::int64_t readIndex[3] = {0, 0, 0};
    double loopSignal = 0.0;

    // --- Transport ------------------------------------------------------------------------------------

    double speedFactor = 1.0;
    double speedNow = 1.0;
    double speedStage1 = 1.0;
    double speedStage2 = 1.0;
    double speedBlendA = 1.0;
    double speedBlendB = 1.0;
    double headPos[3] = {baseDelay * headRatio[0], baseDelay* headRatio[1], baseDelay* headRatio[2]};
    double headPosNow[3] = {baseDelay * headRatio[0], baseDelay* headRatio[1], baseDelay* headRatio[2]};
    double tapePosition = 0.0;
    double clock = 0.0;
    double capstanPhase = 0.0;
    bool speedSnap = false;
    bool wowSnap = false;

    // Unit phasors (cos, sin) of the wow partials at clock, of capstanPhase and of humPhase, rotated each
    // sample instead of calling sin; the wow and hum steps are fixed for the rate.
    double wowOsc[6][2] = {};
    double wowStep[6][2] = {};
    double capstanOsc[2] = {1.0, 0.0};
    double humOsc[2] = {1.0, 0.0};
    double humStep[2] = {1.0, 0.0};

    // Splice.
    double splicePosition = spliceStart;
    double splicePhasePrev[3] = {1e9, 1e9, 1e9};
    double spliceHitTime[3] = {-1e9, -1e9, -1e9};
    // Per head the turn of the loop its last read lay in.
    LoopWrap spliceWrap[3] = {LoopWrap(loopLength), LoopWrap(loopLength), LoopWrap(loopLength)};

    // --- Coefficients for the sample rate -------------------------------------------------------------

    double paramSmoothCoef = 0.0;
    double powerRampStep = 0.0;
    double wowDepthCoef = 0.0;
    double mixCoef = 0.0;
    double duckAttackCoef = 0.0;
    double duckReleaseCoef = 0.0;
    double cutGlideStep = 0.0;
    int gainRampLength = 1;
    // Blend followers A and B, then the speed stages' rising and falling coefficients.
    double slewCoef[4] = {0.0, 0.0, 0.0, 0.0};
    static constexpr int speedRiseCoef = 2; // index into slewCoef
    static constexpr int speedFallCoef = 3;
    double headGlideCoef = 0.0;
    double saturationLimit = 0.0;
    double inputHighpassCoef = 0.0;
    double inputLowpassCoef = 1.0;
    double inputLowpassFir[2] = {1.0, 0.0};
    double dryShelfCoef = 0.0;
    double dryShelfMix = 0.0;
    rm::Coef dryLowpass;
    double dryAllpass = 1.0;
    bool dryAllpassOn = false;
    Biquad loopHighpass;
    Biquad loopLowpass;
    Biquad playbackHighpass;
    Biquad feedbackTone;
    bool humOn = false;
    double humIncrement = 0.0;
    double humAmp[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    bool matchActive = false;
    rm::Matcher matcher;

    // --- Gains and ramps ------------------------------------------------------------------------------

    Ramp headGain[3] = {{1.0, 1.0, 0.0, 0}, {}, {}};
    Ramp reverbOn;
    Ramp maskGain{1.0, 1.0, 0.0, 0};
    Ramp feedbackToneGain{1.0, 1.0, 0.0, 0};
    double ageWeight[3] = {0.0, 1.0, 0.0};
    double ageIncrement[3] = {0.0, 0.0, 0.0};
    int ageRampCount = 0;
    int ageInEffect = 1;
    double echoMakeupGain = 1.0;
    double dryTrimGain = 1.0;

    // --- Signal state ---------------------------------------------------------------------------------

    // Input conditioning.
    double inputHighpassState = 0.0;
    double inputLowpassPrev = 0.0;
    double inputLowpassState = 0.0;
    double humPhase = 0.0;
    double loopLowCutNow = 100.0; // gliding loop cut corners
    double loopHighCutNow = 8000.0;

    // Playback chain.
    double playbackPre[2] = {1.0, 0.0};
    double playbackPrev = 0.0;
    double playbackOnePoleCoef = 1.0;
    double playbackOnePoleState = 0.0;
    Biquad playbackTwoPole;
    double drive = 1.0;
    double designSpeed = 1.0;
    AgeChain ageChain[3];
    double agePrev = 0.0;

    // Echo tone.
    Biquad tone;
    Shelf trebleShelf;

    // Ducking and dry path, per output channel.
    double duckEnvelope = 0.0;
    double dryShelfState[2] = {0.0, 0.0};
    double dryLowpassS1[2] = {0.0, 0.0};
    double dryLowpassS2[2] = {0.0, 0.0};
    double dryAllpassState[2] = {0.0, 0.0};

    Spring spring;
};

} // namespace te1
