#pragma once

#include "EchoTone.h"
#include "EngineSettings.h"
#include "FilterDesign.h"
#include "Laws.h"
#include "LoopFeedback.h"
#include "OutputStage.h"
#include "PlaybackColour.h"
#include "RecordInput.h"
#include "Smoothing.h"
#include "Spring.h"
#include "TapeLoop.h"
#include "TapeTransport.h"

namespace te1
{

// The tape echo engine: one tape loop with a record head and three playback heads, the electronics around
// it, a hum generator and the spring reverb, as stages that it runs each sample in the machine's order.
// Real-time contract: prepare() sizes every buffer (the tape ring and the spring's lines); set(), reset()
// and process() allocate nothing, lock nothing and never throw. All arithmetic is double; only tape
// samples and spring lines are stored as floats, and the spring's dispersion chains run in float.
class RidoZeze
{
public:
    // Follows the default settings until told otherwise.
    RidoZeze() { set(EngineSettings{}); }
    RidoZeze(const RidoZeze&) = delete;
    RidoZeze& operator=(const RidoZeze&) = delete;

    // Takes the controls: before prepare, and before each block.
    void set(const EngineSettings& settings);
    // Whether a prepare() may use response matching at rates other than 48 kHz (on unless a test asks).
    void setMatching(bool enabled) { matchEnabled = enabled; }

    // Designs every filter for fs, sizes the buffers, starts the tape from rest and resets. Channel counts
    // are clamped into 1..2. Throws only std::bad_alloc / std::length_error.
    void prepare(double fs, int ins, int outs);
    // Silences the tape and every filter and sets every glide to its target.
    void reset();

    // One block: each input channel's samples (one or two, as prepared; samples beyond +-10000 are a host
    // fault and read as silence) in, each output channel's out; the buffers may be the same.
    void process(const float* const* inputs, float* const* outputs, int numSamples);
    void process(const double* const* inputs, double* const* outputs, int numSamples);

    // Whether the power crossfade rests at the dry input.
    bool resting() const { return output.resting(); }
    // The delay in seconds at which head k plays once the tape reaches its target speed.
    double headDelay(int k) const { return tape.headDelay(k); }
    // The tempo the transport follows.
    double tempo() const { return bpm; }
    int inputs() const { return numInputs; }
    int outputs() const { return numOutputs; }
    bool matching() const { return matchActive; }

    // The stages, for tests and for a start-up that skips the tape's glide.
    TapeTransport& transport() { return tape; }
    const TapeTransport& transport() const { return tape; }
    const TapeLoop& loop() const { return tapeLoop; }
    const PlaybackColour& colour() const { return playback; }
    const LoopFeedback& feedback() const { return loopFeedback; }
    const RecordInput& recordInput() const { return input; }
    const EchoTone& tone() const { return echoTone; }
    const Spring& reverb() const { return spring; }
    const OutputStage& mixer() const { return output; }
    double reverbLevel() const { return reverbOn.current; }

private:
    // A law's gain at the dial value it was last asked for: the settings arrive every block.
    template <double (*Law)(double)> struct CachedLaw
    {
        double dial = 0.0;
        double gain = Law(0.0);
        double at(double v)
        {
            if (!(v == dial))
            {
                dial = v;
                gain = Law(v);
            }
            return gain;
        }
    };
    static double inputDial(double v) { return dialLaw(inputLawDb, v); }
    static double echoDial(double v) { return dialLaw(echoLawDb, v); }
    static double reverbDial(double v) { return dialLaw(reverbLawDb, v); }
    static double feedbackDial(double v) { return dialLaw(feedbackLawDb, v); }

    static constexpr int kChunk = OutputStage::kMaxChunk;
    // What the stages hand each other over a chunk of samples.
    struct Chunk
    {
        // Two inputs to a frame, the second a copy of the first when there is one.
        double x[kChunk][2];
        double y[kChunk][2];
        double inMono[kChunk];
        double inputGain[kChunk];
        double echoIn[kChunk];
        // The samples for which the spring runs, from the first, whether it resets after them, and the
        // reverb's level at every sample, which the spring's output takes where it is mixed.
        int reverbRun;
        bool reverbReset;
        double reverbLevel[kChunk];
        TapeTransport::Motion motion[kChunk];
        double recordInput[kChunk];
        double humCos[kChunk];
        double humSin[kChunk];
        double hum[kChunk];
        double fed[kChunk];
        // The loop signal the feedback's tone takes.
        double loopBack[kChunk];
        double headSum[kChunk];
        double playback[kChunk];
        double echo[kChunk];
        double reverb[kChunk];
    };

    // What the record head takes: the hum, the loop's feed and the conditioned input as far as the echo's
    // input switch lets it in; for one sample or four side by side.
    template <typename T>
    static void toRecord(const T& hum, const T& fed, const T& echoIn, const T& input, T& x)
    {
        x = hum + fed + echoIn * input;
    }
    template <typename T> void run(const T* const* inputs, T* const* outputs, int numSamples);
    // run compiled for AVX2 with FMA: the copies into and out of the chunks take four samples at a time.
    template <typename T> void runFused(const T* const* inputs, T* const* outputs, int numSamples);
    void beginBlock();
    void design();
    void runChunk(Chunk& c, int count);
    // The record input, the loop feedback, the echo tone and the output over a chunk in one loop, for when
    // none of them glides.
    template <bool Cuts, bool Allpass, bool Ducks> void runSettled(Chunk& c, int count);
    // runChunk compiled for AVX2 with FMA, for the CPUs that have them.
    void runChunkFused(Chunk& c, int count);

    double sampleRate = 48000.0;
    int numInputs = 1;
    int numOutputs = 1;
    bool matchEnabled = true;
    bool matchActive = false;
    rm::Matcher matcher;

    double bpm = kDefaultTempo;
    int mode = 0;
    int age = 1;
    bool spliceOn = false;
    bool filtersDirty = false;
    double paramSmoothCoef = 0.0;
    int rampLength = 1;
    int chunkLength = kChunk;
    bool fused = false;
    Chunk chunk;
    static constexpr int oscResync = 512;
    int sinceResync = oscResync;
    CachedLaw<inputDial> inputLaw;
    CachedLaw<echoDial> echoLaw;
    CachedLaw<reverbDial> reverbLaw;
    CachedLaw<feedbackDial> feedbackLaw;
    CachedLaw<outputLaw> outputLevel;
    Smoothed inputGain{1.0, 1.0};
    Smoothed echoIn{1.0, 1.0};
    Smoothed reverbGain{0.0, 0.0};
    Ramp reverbOn;

    TapeTransport tape;
    TapeLoop tapeLoop;
    RecordInput input;
    PlaybackColour playback;
    LoopFeedback loopFeedback;
    EchoTone echoTone;
    Spring spring;
    OutputStage output;
};

} // namespace te1
