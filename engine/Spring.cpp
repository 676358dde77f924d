#include "Spring.h"
#include "CpuFeatures.h"
#include "Lanes.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace te1
{

// Where a late quarter runs: lanes 6 and 7 take their input from lanes 2 * spring and 2 * spring + 1 of
// feed, and their outputs go to the same lanes of drain.
struct SpringSpare
{
    const float (*feed)[Spring::kLanes];
    float (*drain)[Spring::kLanes];
    int spring;
};

namespace
{

using rm::kDirectLimit;
using rm::kReferenceLimit;

// Lane groups of the eight chain lanes, as wide as each target's registers. The chains run in float:
// their coefficients are rounded to float in the design, so the arithmetic is all that rounds.
using Lanes8 = Floats8;
using Lanes4 = Floats4;

// Everything the chain kernels call is inlined into them, so each compiles it for its own target.
#define KORVANE_SPRING_INLINE inline __attribute__((always_inline))

// Vectors go by reference only: passing them by value would depend on the target's ABI.
template <typename V, typename T> KORVANE_SPRING_INLINE void load(V& v, const T* p)
{
    std::memcpy(&v, p, sizeof v);
}

template <typename V, typename T> KORVANE_SPRING_INLINE void store(T* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// One dispersion allpass section on a lane group (fused where the target has FMA). Plain: c1, c2 are
// apA1, apA2. Exact: c1 = apA1 + 2 and c2 = 1 - apA2, which float holds to their own precision where the
// coefficients themselves, near -2 and 1, lose the low bits that move the poles; the same section,
// rearranged around u = w - v, with two more additions and the same multiply-adds.
template <typename V, bool Exact>
KORVANE_SPRING_INLINE void section(V& v, V& s1, V& s2, const V& c1, const V& c2)
{
    if constexpr (Exact)
    {
        const V u = s1 - c2 * v;
        const V w = v + u;
        s1 = (s2 + (u + u)) - c1 * u;
        s2 = c2 * w - u;
        v = w;
    }
    else
    {
        const V w = c2 * v + s1;
        s1 = c1 * (v - w) + s2;
        s2 = v - c2 * w;
        v = w;
    }
}

using Row = float[Spring::kLanes];

constexpr int kUnroll = 8;

using Spare = SpringSpare;

// A lane group's lanes in pairs, as doubles: a pair of chain lanes, a spring's two, moves as one.
template <typename V> using PairsOf = std::conditional_t<sizeof(V) == sizeof(Doubles4), Doubles4, Doubles2>;

// v with its last two lanes replaced by the two floats at pair.
template <typename V> KORVANE_SPRING_INLINE void insertLastPair(V& v, const float* pair)
{
    double bits;
    std::memcpy(&bits, pair, sizeof bits);
    if constexpr (sizeof(V) == sizeof(Doubles4))
        v = __builtin_shufflevector(v, V(Doubles4{bits, bits, bits, bits}), 0, 1, 2, 3, 4, 5, 14, 15);
    else
        v = __builtin_shufflevector(v, V(Doubles2{bits, bits}), 0, 1, 6, 7);
}

template <typename V> KORVANE_SPRING_INLINE void extractLastPair(float* pair, const V& v)
{
    const PairsOf<V> pairs = PairsOf<V>(v);
    const double bits = pairs[sizeof(V) / sizeof(double) - 1];
    std::memcpy(pair, &bits, sizeof bits);
}

// Runs count samples of the lanes from `lane` on through N consecutive sections, keeping their states in
// registers across the block. The sections' recursions are independent, so N of them keep the core busy,
// with room for the spare lanes' moves: Feed takes lanes 6 and 7 in from the spare's feed, Drain puts them
// out to its drain (the group from `lane` on holds them as its last two).
template <typename V, bool Exact, int N, bool Feed, bool Drain>
KORVANE_SPRING_INLINE void runSections(Row* s1, Row* s2, Row* buf, int count, int lane, const V& a1,
                                       const V& a2, const Spare& spare)
{
    // In locals: the stores below may alias whatever the spare points at.
    const Row* const feed = spare.feed;
    Row* const drain = spare.drain;
    const int pair = 2 * spare.spring;
    V p[N];
    V q[N];
#pragma GCC unroll 16
    for (int n = 0; n < N; ++n)
    {
        load(p[n], s1[n] + lane);
        load(q[n], s2[n] + lane);
    }
    const auto step = [&](int t)
    {
        V v;
        load(v, buf[t] + lane);
        if constexpr (Feed)
            insertLastPair(v, feed[t] + pair);
#pragma GCC unroll 16
        for (int n = 0; n < N; ++n)
            section<V, Exact>(v, p[n], q[n], a1, a2);
        store(buf[t] + lane, v);
        if constexpr (Drain)
            extractLastPair(drain[t] + pair, v);
    };
    // Each section's results land in other registers than its states came from, so a loop of one sample
    // copies them back; unrolled over several samples the compiler rotates them instead.
    int t = 0;
    for (; t + kUnroll <= count; t += kUnroll)
    {
#pragma GCC unroll 16
        for (int u = 0; u < kUnroll; ++u)
            step(t + u);
    }
    for (; t < count; ++t)
        step(t);
#pragma GCC unroll 16
    for (int n = 0; n < N; ++n)
    {
        store(s1[n] + lane, p[n]);
        store(s2[n] + lane, q[n]);
    }
}

// The last `rest` sections in one pass too: a lone section would wait on its own recursion every sample.
template <typename V, bool Exact, int N, bool Feed, bool Drain>
KORVANE_SPRING_INLINE void runRest(int rest, Row* s1, Row* s2, Row* buf, int count, int lane, const V& a1,
                                   const V& a2, const Spare& spare)
{
    if constexpr (N > 0)
    {
        if (rest == N)
            runSections<V, Exact, N, Feed, Drain>(s1, s2, buf, count, lane, a1, a2, spare);
        else
            runRest<V, Exact, N - 1, Feed, Drain>(rest, s1, s2, buf, count, lane, a1, a2, spare);
    }
}

// Every section for one lane group, G sections a pass (as many as the target's registers hold); with
// Moves, the first pass feeds the spare lanes and the last drains them.
template <typename V, bool Exact, int G, bool Moves>
KORVANE_SPRING_INLINE void runLanes(Row* s1, Row* s2, Row* buf, int count, int stages, int lane, float a1,
                                    float a2, const Spare& spare)
{
    const V va1 = V{} + a1;
    const V va2 = V{} + a2;
    if (stages <= G)
    {
        runRest<V, Exact, G, Moves, Moves>(stages, s1, s2, buf, count, lane, va1, va2, spare);
        return;
    }
    runSections<V, Exact, G, Moves, false>(s1, s2, buf, count, lane, va1, va2, spare);
    int j = G;
    for (; j + G < stages; j += G)
        runSections<V, Exact, G, false, false>(s1 + j, s2 + j, buf, count, lane, va1, va2, spare);
    runRest<V, Exact, G, false, Moves>(stages - j, s1 + j, s2 + j, buf, count, lane, va1, va2, spare);
}

template <typename V, bool Exact, int G>
KORVANE_SPRING_INLINE void runGroup(Row* s1, Row* s2, Row* buf, int count, int stages, int lane, float a1,
                                    float a2, const Spare* spare)
{
    if (spare != nullptr)
        runLanes<V, Exact, G, true>(s1, s2, buf, count, stages, lane, a1, a2, *spare);
    else
        runLanes<V, Exact, G, false>(s1, s2, buf, count, stages, lane, a1, a2, Spare{});
}

// The sections after the late quarters in the tank as designed. A lone pass of them waits on their
// recursions half the time, so process() runs them in the drive's loop, which has room beside its own.
// Only this count: each copy of the drive's loop adds to the chunk's, and past a number of loops gcc
// allocates the chunk's registers worse (with a copy for each count it spilled the drive's recursions).
constexpr int kTailSections = Spring::kSections % 4;

// Whether process()'s own build rounds as the chain kernel does, so that it may run the tail: with no
// dispatch there is one build; with the chunk's clone the engine runs its chunks in the build for AVX2
// with FMA exactly where the kernels run in theirs. Elsewhere (the chunk in the baseline build on a CPU
// with FMA) the kernel runs the tail. Calls from outside the chunk (the tests', the benchmarks') run it
// in their own build.
#if defined(KORVANE_CHUNK_CLONE) || !defined(KORVANE_ENGINE_DISPATCH)
constexpr bool kTailInChunk = true;
#else
constexpr bool kTailInChunk = false;
#endif

// The chain kernels, one per form and target: Spring takes one at prepare. Where the target has them, all
// eight lanes go in one register, the spare lanes 6 and 7 included; with FMA a section takes three fused
// steps and one or three additions instead of seven or nine. spare: where lanes 6 and 7 run a late
// quarter (null: they run as the others).
template <bool Exact>
void runChainsBaseline(Row* s1, Row* s2, Row* buf, int count, int stages, float c1, float c2,
                       const Spare* spare)
{
    runGroup<Lanes4, Exact, 4>(s1, s2, buf, count, stages, 0, c1, c2, nullptr);
    runGroup<Lanes4, Exact, 4>(s1, s2, buf, count, stages, 4, c1, c2, spare);
}

#ifdef KORVANE_ENGINE_DISPATCH
template <bool Exact>
__attribute__((target("avx2"))) void runChainsAvx2(Row* s1, Row* s2, Row* buf, int count, int stages,
                                                   float c1, float c2, const Spare* spare)
{
    runGroup<Lanes8, Exact, 6>(s1, s2, buf, count, stages, 0, c1, c2, spare);
}

template <bool Exact>
__attribute__((target("avx2,fma"))) void runChainsAvx2Fma(Row* s1, Row* s2, Row* buf, int count, int stages,
                                                          float c1, float c2, const Spare* spare)
{
    runGroup<Lanes8, Exact, 6>(s1, s2, buf, count, stages, 0, c1, c2, spare);
}
#endif

template <bool Exact> Spring::ChainKernel chainKernel([[maybe_unused]] const CpuFeatures& cpu)
{
#ifdef KORVANE_ENGINE_DISPATCH
    if (cpu.avx2 && cpu.fma)
        return runChainsAvx2Fma<Exact>;
    if (cpu.avx2)
        return runChainsAvx2<Exact>;
#endif
    return runChainsBaseline<Exact>;
}

// Calls run(from, n, at) for the pieces of count samples from positions k of the three lines of lengths
// `length` on: n samples from sample `from` on, at line positions from at[i] on, split wherever a line
// wraps. Leaves k at the positions after the last sample.
template <typename Run>
KORVANE_SPRING_INLINE void forEachPiece(int (&k)[3], const int (&length)[3], int count, const Run& run)
{
    for (int t = 0; t < count;)
    {
        const int n = std::min({count - t, length[0] - k[0], length[1] - k[1], length[2] - k[2]});
        run(t, n, k);
        t += n;
        for (int i = 0; i < 3; ++i)
        {
            k[i] += n;
            if (k[i] == length[i])
                k[i] = 0;
        }
    }
}

// Eight rows of the chain lanes from samples m..m+7 of six lines (lanes 6 and 7 zero): the lines' runs
// of eight as rows of a matrix, transposed.
KORVANE_SPRING_INLINE void transposeEight(const float* const (&lines)[6], int m, Row* rows)
{
    Lanes8 r[6];
    // Unrolled, so that the rows stay in registers rather than going through the stack.
#pragma GCC unroll 6
    for (int lane = 0; lane < 6; ++lane)
        load(r[lane], lines[lane] + m);
    const Lanes8 zero = {};
    // Pairs of lanes interleaved, then pairs of pairs, then the halves of the rows exchanged.
    const Lanes8 t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Lanes8 t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Lanes8 t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Lanes8 t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const Lanes8 t4 = __builtin_shufflevector(r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const Lanes8 t5 = __builtin_shufflevector(r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const Lanes8 u[8] = {__builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13),
                         __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15),
                         __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13),
                         __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15),
                         __builtin_shufflevector(t4, zero, 0, 1, 8, 9, 4, 5, 12, 13),
                         __builtin_shufflevector(t4, zero, 2, 3, 10, 11, 6, 7, 14, 15),
                         __builtin_shufflevector(t5, zero, 0, 1, 8, 9, 4, 5, 12, 13),
                         __builtin_shufflevector(t5, zero, 2, 3, 10, 11, 6, 7, 14, 15)};
    for (int q = 0; q < 4; ++q)
    {
        store(rows[q], Lanes8(__builtin_shufflevector(u[q], u[4 + q], 0, 1, 2, 3, 8, 9, 10, 11)));
        store(rows[4 + q], Lanes8(__builtin_shufflevector(u[q], u[4 + q], 4, 5, 6, 7, 12, 13, 14, 15)));
    }
}

// The three springs' reflections side by side; lane 3 carries no spring.
using Springs = Doubles4;
using SpringsFloat = Floats4;

// The outgoing chains' lanes of a row (0, 2 and 4) and the returning ones' (1, 3 and 5), float or double,
// widened to the springs' vectors; their lane 3 takes lane 6 or 7, which carry silence there.
KORVANE_SPRING_INLINE void widen(Springs& out, Springs& back, const float* row)
{
    Floats8 r;
    load(r, row);
    const SpringsFloat o = __builtin_shufflevector(r, r, 0, 2, 4, 6);
    const SpringsFloat b = __builtin_shufflevector(r, r, 1, 3, 5, 7);
    // Lane by lane, which the compiler makes one conversion of all four; converting the vector, two halves.
    out = Springs{o[0], o[1], o[2], o[3]};
    back = Springs{b[0], b[1], b[2], b[3]};
}

KORVANE_SPRING_INLINE void widen(Springs& out, Springs& back, const double* row)
{
    out = Springs{row[0], row[2], row[4], row[6]};
    back = Springs{row[1], row[3], row[5], row[7]};
}

// The reverse of transposeEight: eight samples' line samples, lanes 0..2 of each the outgoing lines' and
// 4..6 the returning ones', written as runs of eight from m on in each line.
KORVANE_SPRING_INLINE void transposeToLines(const Lanes8 (&rows)[8], float* const (&lines)[6], int m)
{
    Lanes8 t[8];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
    {
        t[2 * q] = __builtin_shufflevector(rows[2 * q], rows[2 * q + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * q + 1] = __builtin_shufflevector(rows[2 * q], rows[2 * q + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    // Lanes 3 and 7 carry no line, so neither does the pair holding them.
    const Lanes8 u[6] = {__builtin_shufflevector(t[0], t[2], 0, 1, 8, 9, 4, 5, 12, 13),
                         __builtin_shufflevector(t[0], t[2], 2, 3, 10, 11, 6, 7, 14, 15),
                         __builtin_shufflevector(t[1], t[3], 0, 1, 8, 9, 4, 5, 12, 13),
                         __builtin_shufflevector(t[4], t[6], 0, 1, 8, 9, 4, 5, 12, 13),
                         __builtin_shufflevector(t[4], t[6], 2, 3, 10, 11, 6, 7, 14, 15),
                         __builtin_shufflevector(t[5], t[7], 0, 1, 8, 9, 4, 5, 12, 13)};
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
    {
        store(lines[i] + m, Lanes8(__builtin_shufflevector(u[i], u[3 + i], 0, 1, 2, 3, 8, 9, 10, 11)));
        store(lines[3 + i] + m, Lanes8(__builtin_shufflevector(u[i], u[3 + i], 4, 5, 6, 7, 12, 13, 14, 15)));
    }
}

// y[0..3] = f[t][0] + f[t][1] + f[t][2] for four samples t, added as the springs' runs of four.
KORVANE_SPRING_INLINE void sumOutgoing(const Springs* f, double* y)
{
    const Springs a = __builtin_shufflevector(f[0], f[1], 0, 4, 2, 6);
    const Springs b = __builtin_shufflevector(f[0], f[1], 1, 5, 3, 7);
    const Springs c = __builtin_shufflevector(f[2], f[3], 0, 4, 2, 6);
    const Springs d = __builtin_shufflevector(f[2], f[3], 1, 5, 3, 7);
    const Springs first = __builtin_shufflevector(a, c, 0, 1, 4, 5);
    const Springs second = __builtin_shufflevector(b, d, 0, 1, 4, 5);
    const Springs third = __builtin_shufflevector(a, c, 2, 3, 6, 7);
    store(y, Springs(first + second + third));
}

// runSection where b1 and b2 are zero, as the unmatched low-pass's sections are: the same values without
// the two products of zero, and with a2 * y kept in q in place of its negation s2, which costs a step.
template <typename T>
KORVANE_SPRING_INLINE void allPoleSection(const T& x, T& y, const T& b0, const T& a1, const T& a2, T& s1,
                                          T& q)
{
    y = b0 * x + s1;
    s1 = -(a1 * y) - q;
    q = a2 * y;
}

} // namespace

void Spring::prepare(double fs, bool matching, int sections)
{
    sampleRate = fs;
    matchActive = matching && rm::matchesAt(fs);
    matcher.fs = fs;
    numStages = std::clamp(sections, 0, MAXN);

    const double r = std::exp(-kPi * apBwHz / fs);
    const double theta = 2.0 * kPi * std::min(apHz, kDirectLimit * fs) / fs;
    apA1 = -2.0 * r * std::cos(theta);
    apA2 = r * r;
    // The poles come nearer 1 as the rate rises: above 48 kHz apA1 and apA2 rounded to float move them
    // enough that the phase drifts over the tank's round trips; their distances from -2 and 1 do not.
    const bool exact = fs > rm::kDesignRate + 0.5;
    chains = exact ? chainKernel<true>(cpuFeatures()) : chainKernel<false>(cpuFeatures());
    chainC1 = static_cast<float>(exact ? 2.0 + apA1 : apA1);
    chainC2 = static_cast<float>(exact ? 1.0 - apA2 : apA2);
    exactChains = exact;

    // Group delay of one section at 900 Hz, in samples.
    const double omega = 5654.8667764616275 / fs;
    const double rr = 1.0 - r * r;
    const double tau = rr / (1.0 - 2.0 * r * std::cos(omega - theta) + r * r) +
                       rr / (1.0 - 2.0 * r * std::cos(omega + theta) + r * r);

    const rm::OnePole dampDesign =
        rm::designOnePole(matcher, matchActive, dampHz, kReferenceLimit, kDirectLimit);
    design.dampCoef = dampDesign.g;
    design.dampFir[0] = dampDesign.c0;
    design.dampFir[1] = dampDesign.c1;

    for (int i = 0; i < 3; ++i)
    {
        // The chain's delay at 900 Hz comes out of the line, so a pass still lasts lineTime there.
        lineLength[i] = std::max(static_cast<int>(std::round(lineTime[i] * fs - numStages * tau)), 1);
        lineOut[i].assign(static_cast<std::size_t>(lineLength[i]), 0.0f);
        lineBack[i].assign(static_cast<std::size_t>(lineLength[i]), 0.0f);
        decay[i] = std::pow(10.0, -3.0 * lineTime[i] / t60);
        lineGain[i] = std::pow(10.0, lineGainDb[i] / 20.0);
    }
    const int shortest = std::min({lineLength[0], lineLength[1], lineLength[2]});
    // Late quarters need two blocks in the lines, and blocks long enough to pay for moving the lanes.
    const bool late = shortest / 2 >= 16 && numStages >= 4;
    aheadSize = late ? std::min(kAheadMax, shortest / 2) : std::min(kAheadMax, shortest);
    lateSections = late ? numStages / 4 : 0;
    tailBeside = kTailInChunk && late && numStages - 4 * lateSections == kTailSections;

    hp1.setCoefficients(rm::rbjHighpass(std::min(hp1Hz, kDirectLimit * fs), hp1Q, fs));
    hp2.setCoefficients(rm::rbjHighpass(std::min(hp2Hz, kDirectLimit * fs), hp2Q, fs));

    // Fourth-order Butterworth low-pass as two pole-mapped two-pole sections (Q 0.5412 and 1.3066).
    const auto lp4Section = [](Biquad& s, double w, double qDiv, double angle)
    {
        const double pr = std::exp(-w / qDiv);
        s.a1 = -2.0 * pr * std::cos(angle * w);
        s.a2 = pr * pr;
        s.b0 = 1.0 + s.a1 + s.a2;
        s.b1 = 0.0;
        s.b2 = 0.0;
    };
    const auto designLp4 = [&](double rate, double corner)
    {
        const double w = 2.0 * kPi * corner / rate;
        lp4Section(lp4a, w, 1.0824, 0.3826995044006802);
        lp4Section(lp4b, w, 2.6132, 0.923884025423252);
    };
    designLp4(fs, std::min(lp4Hz, kDirectLimit * fs));
    if (matchActive)
    {
        Biquad direct[2] = {lp4a, lp4b};
        designLp4(rm::kDesignRate, std::min(lp4Hz, kReferenceLimit));
        Biquad* lp4[2] = {&lp4a, &lp4b};
        for (int n = 0; n < 2; ++n)
        {
            const rm::Coef reference{lp4[n]->b0, lp4[n]->b1, lp4[n]->b2, lp4[n]->a1, lp4[n]->a2};
            rm::Coef matched;
            if (matcher.match(reference, 2, matched))
                lp4[n]->setCoefficients(matched);
            else
                *lp4[n] = direct[n];
        }
    }

    const rm::OnePole lp1Design =
        rm::designOnePole(matcher, matchActive, lp1Hz, kReferenceLimit, kDirectLimit);
    design.lp1Coef = lp1Design.g;
    design.lp1Fir[0] = lp1Design.c0;
    design.lp1Fir[1] = lp1Design.c1;
    const rm::OnePole lp2Design =
        rm::designOnePole(matcher, matchActive, lp2Hz, kReferenceLimit, kDirectLimit);
    design.lp2Coef = lp2Design.g;
    design.lp2Fir[0] = lp2Design.c0;
    design.lp2Fir[1] = lp2Design.c1;

    driveGain = std::pow(10.0, driveDb / 20.0);
    reset();
}

void Spring::reset()
{
    for (int i = 0; i < 3; ++i)
    {
        std::fill(lineOut[i].begin(), lineOut[i].end(), 0.0f);
        std::fill(lineBack[i].begin(), lineBack[i].end(), 0.0f);
        lineIndex[i] = 0;
        damp[i] = 0.0;
        dampPrev[i] = 0.0;
    }
    std::memset(chainS1, 0, sizeof chainS1);
    std::memset(chainS2, 0, sizeof chainS2);
    std::memset(referenceS1, 0, sizeof referenceS1);
    std::memset(referenceS2, 0, sizeof referenceS2);
    std::memset(leading, 0, sizeof leading);
    leadingSide = 0;
    leadingPrimed = false;
    aheadCount = 0;
    aheadPos = 0;
    hp1.clear();
    hp2.clear();
    lp4a.clear();
    lp4b.clear();
    lp1State = 0.0;
    lp1Prev = 0.0;
    lp2State = 0.0;
    lp2Prev = 0.0;
}

bool Spring::silent() const
{
    for (int i = 0; i < 3; ++i)
        for (const std::vector<float>* line : {&lineOut[i], &lineBack[i]})
            if (std::any_of(line->begin(), line->end(), [](float v) { return v != 0.0f; }))
                return false;
    return true;
}

// extra(t) for every t from 0 to count - 1 in turn, in the drive's loop for all but its last five.
template <bool Match, typename Extra>
void Spring::driveWith(const double* in, double* e, int count, const Extra& extra)
{
    // The six filters in pairs of lanes, each pair's second filter a sample behind its first and each pair a
    // sample behind the one before: every lane takes what the lane before it gave the iteration before, so
    // one iteration's six steps are independent and a pair's take one vector step each.
    using Pair = Doubles2;
    const Pair hb0{hp1.b0, hp2.b0};
    const Pair hb1{hp1.b1, hp2.b1};
    const Pair hb2{hp1.b2, hp2.b2};
    const Pair ha1{hp1.a1, hp2.a1};
    const Pair ha2{hp1.a2, hp2.a2};
    Pair hs1{hp1.s1, hp2.s1};
    Pair hs2{hp1.s2, hp2.s2};
    Pair os{lp1State, lp2State};
    Pair op{lp1Prev, lp2Prev};
    const Pair oc{design.lp1Coef, design.lp2Coef};
    const Pair of0{design.lp1Fir[0], design.lp2Fir[0]};
    const Pair of1{design.lp1Fir[1], design.lp2Fir[1]};
    const Pair lb0{lp4a.b0, lp4b.b0};
    const Pair lb1{lp4a.b1, lp4b.b1};
    const Pair lb2{lp4a.b2, lp4b.b2};
    const Pair la1{lp4a.a1, lp4b.a1};
    const Pair la2{lp4a.a2, lp4b.a2};
    Pair ls1{lp4a.s1, lp4b.s1};
    // Matched, the low-pass's second state; unmatched, its negation, as allPoleSection keeps it.
    Pair ls2 = Match ? Pair{lp4a.s2, lp4b.s2} : -Pair{lp4a.s2, lp4b.s2};
    const double level = driveGain;
    Pair hy = {};
    Pair ly = {};
    const auto step = [&](double x)
    {
        const Pair hx{x + 1e-20, hy[0]};
        const Pair ox{hy[1], os[0]};
        const Pair lx{os[1], ly[0]};
        runSection(hx, hy, hb0, hb1, hb2, ha1, ha2, hs1, hs2);
        if constexpr (Match)
        {
            const Pair u = of0 * ox + of1 * op;
            op = ox;
            onePoleStep(os, oc, u);
            runSection(lx, ly, lb0, lb1, lb2, la1, la2, ls1, ls2);
        }
        else
        {
            onePoleStep(os, oc, ox);
            allPoleSection(lx, ly, lb0, la1, la2, ls1, ls2);
        }
    };
    // Iteration k takes sample k - j in lane j (the pairs' lanes in turn); where that is not one of the
    // count, the lane's states stay as they were.
    const auto edgeStep = [&](int k)
    {
        const Pair saved[6] = {hs1, hs2, os, op, ls1, ls2};
        step(k < count ? in[k] : 0.0);
        Pair* const states[6] = {&hs1, &hs2, &os, &op, &ls1, &ls2};
        for (int j = 0; j < 6; ++j)
        {
            if (k - j >= 0 && k - j < count)
                continue;
            const int pair = j / 2;
            for (int n = 0; n < 2; ++n)
                (*states[2 * pair + n])[j % 2] = saved[2 * pair + n][j % 2];
        }
        if (k >= 5 && k - 5 < count)
            e[k - 5] = ly[1] * level;
    };
    int k = 0;
    for (; k < 5; ++k)
        edgeStep(k);
    for (; k < count; ++k)
    {
        step(in[k]);
        e[k - 5] = ly[1] * level;
        extra(k - 5);
    }
    for (; k < count + 5; ++k)
        edgeStep(k);
    hp1.s1 = hs1[0];
    hp2.s1 = hs1[1];
    hp1.s2 = hs2[0];
    hp2.s2 = hs2[1];
    lp1State = os[0];
    lp2State = os[1];
    lp1Prev = op[0];
    lp2Prev = op[1];
    lp4a.s1 = ls1[0];
    lp4b.s1 = ls1[1];
    lp4a.s2 = Match ? ls2[0] : -ls2[0];
    lp4b.s2 = Match ? ls2[1] : -ls2[1];
    // After the drive's states are put away, so that the two sets are live together only in the loop.
    for (int t = std::max(count - 5, 0); t < count; ++t)
        extra(t);
}

template <bool Match, typename R> void Spring::feedWith(const double* e, const R* rows, double* y, int count)
{
    Springs loss;
    Springs gain;
    Springs sign;
    Springs state;
    Springs prev;
    load(loss, decay);
    load(gain, lineGain);
    load(sign, reflect);
    load(state, damp);
    load(prev, dampPrev);
    const Design k = design;
    // One sample's reflection: o the outgoing lines' new samples, r the returning ones', f the outgoing
    // waves at full precision.
    const auto reflectAt = [&](int t, SpringsFloat& o, SpringsFloat& r, Springs& f)
    {
        Springs g;
        widen(f, g, rows[t]);
        f *= loss;
        g *= loss;
        if constexpr (Match)
        {
            const Springs dry = g;
            g = k.dampFir[0] * g + k.dampFir[1] * prev;
            prev = dry;
        }
        onePoleStep(state, k.dampCoef, g);
        o = __builtin_convertvector(sign * state + gain * e[t], SpringsFloat);
        r = __builtin_convertvector(f, SpringsFloat);
    };
    forEachPiece(lineIndex, lineLength, count,
                 [&](int from, int n, const int(&at)[3])
                 {
                     float* lines[6];
                     for (int i = 0; i < 3; ++i)
                     {
                         lines[i] = lineOut[i].data() + at[i];
                         lines[3 + i] = lineBack[i].data() + at[i];
                     }
                     int m = 0;
                     // Eight samples at a time, their line samples transposed into runs of each line; their
                     // waves summed four at a time, so that they need not wait on the stack.
                     for (; m + 8 <= n; m += 8)
                     {
                         Lanes8 written[8];
#pragma GCC unroll 2
                         for (int h = 0; h < 8; h += 4)
                         {
                             Springs f[4];
#pragma GCC unroll 4
                             for (int u = 0; u < 4; ++u)
                             {
                                 SpringsFloat o;
                                 SpringsFloat r;
                                 reflectAt(from + m + h + u, o, r, f[u]);
                                 written[h + u] = __builtin_shufflevector(o, r, 0, 1, 2, 3, 4, 5, 6, 7);
                             }
                             sumOutgoing(f, y + from + m + h);
                         }
                         transposeToLines(written, lines, m);
                     }
                     for (; m < n; ++m)
                     {
                         SpringsFloat o;
                         SpringsFloat r;
                         Springs f;
                         reflectAt(from + m, o, r, f);
                         for (int i = 0; i < 3; ++i)
                         {
                             lines[i][m] = o[i];
                             lines[3 + i][m] = r[i];
                         }
                         y[from + m] = f[0] + f[1] + f[2];
                     }
                 });
    store(damp, state);
    store(dampPrev, prev);
}

template <bool Match, bool Exact> void Spring::driveBeside(const double* in, double* e, int count, Row* tail)
{
    // The tail's states in locals, which the compiler keeps in registers through the drive's loop.
    constexpr int N = kTailSections;
    Row* const s1 = chainS1 + 3 * lateSections;
    Row* const s2 = chainS2 + 3 * lateSections;
    Lanes8 p[N];
    Lanes8 q[N];
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
    {
        load(p[n], s1[n]);
        load(q[n], s2[n]);
    }
    const Lanes8 a1 = Lanes8{} + chainC1;
    const Lanes8 a2 = Lanes8{} + chainC2;
    const auto step = [&](int t)
    {
        Lanes8 v;
        load(v, tail[t]);
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n)
            section<Lanes8, Exact>(v, p[n], q[n], a1, a2);
        store(tail[t], v);
    };
    driveWith<Match>(in, e, count, step);
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
    {
        store(s1[n], p[n]);
        store(s2[n], q[n]);
    }
}

template <typename R> void Spring::feed(const double* in, const R* rows, double* y, int count, Row* tail)
{
    double e[kAheadMax];
    const auto drive = [&](auto match)
    {
        constexpr bool Match = decltype(match)::value;
        const auto none = [](int) {};
        if (tail == nullptr)
            driveWith<Match>(in, e, count, none);
        else if (exactChains)
            driveBeside<Match, true>(in, e, count, tail);
        else
            driveBeside<Match, false>(in, e, count, tail);
        feedWith<Match>(e, rows, y, count);
    };
    if (matchActive)
        drive(std::true_type{});
    else
        drive(std::false_type{});
}

void Spring::gather(int offset, Row* rows)
{
    int k[3];
    for (int i = 0; i < 3; ++i)
        k[i] = (lineIndex[i] + offset) % lineLength[i];
    forEachPiece(k, lineLength, aheadSize,
                 [&](int from, int n, const int(&at)[3])
                 {
                     const float* lines[6];
                     for (int i = 0; i < 3; ++i)
                     {
                         lines[2 * i] = lineOut[i].data() + at[i];
                         lines[2 * i + 1] = lineBack[i].data() + at[i];
                     }
                     int m = 0;
                     for (; m + 8 <= n; m += 8)
                         transposeEight(lines, m, rows + from + m);
                     for (; m < n; ++m)
                         for (int lane = 0; lane < 6; ++lane)
                             rows[from + m][lane] = lines[lane][m];
                 });
}

void Spring::fillAhead()
{
    aheadCount = aheadSize;
    aheadPos = 0;
    const int late = lateSections;
    if (late == 0)
    {
        // Lanes 6 and 7 stay silent: the transposition writes zeros, and the chains keep silence silent.
        gather(0, ahead);
        chains(chainS1, chainS2, ahead, aheadSize, numStages, chainC1, chainC2, nullptr);
        return;
    }
    const int leadingStages = numStages - late;
    Row* now = leading[leadingSide ^ 1];
    Row* next = leading[leadingSide];
    if (!leadingPrimed)
    {
        // The late lanes' states are still silent, and their input is too.
        gather(0, now);
        chains(chainS1, chainS2, now, aheadSize, leadingStages, chainC1, chainC2, nullptr);
        leadingPrimed = true;
    }
    gather(aheadSize, next);
    // This block's leading outputs go through the late quarters, spring by spring, while the next block
    // goes through the leading sections.
    for (int i = 0; i < 3; ++i)
    {
        const Spare spare{now, ahead, i};
        chains(chainS1 + i * late, chainS2 + i * late, next, aheadSize, late, chainC1, chainC2, &spare);
    }
    // Lanes 6 and 7 of the sections after the late ones are spare: what they carry there is never read.
    // Where they run beside the drive, process() takes them as it feeds this block.
    if (!tailBeside)
        chains(chainS1 + 3 * late, chainS2 + 3 * late, next, aheadSize, leadingStages - 3 * late, chainC1,
               chainC2, nullptr);
    leadingSide ^= 1;
}

void Spring::process(const double* in, double* out, int count)
{
    while (count > 0)
    {
        if (aheadPos == aheadCount)
            fillAhead();
        const int n = std::min(count, aheadCount - aheadPos);
        // The block filled last is the one whose tail is due.
        feed(in, ahead + aheadPos, out, n, tailBeside ? leading[leadingSide ^ 1] + aheadPos : nullptr);
        aheadPos += n;
        in += n;
        out += n;
        count -= n;
    }
}

double Spring::processReference(double x)
{
    double v[kLanes] = {};
    for (int i = 0; i < 3; ++i)
    {
        const std::size_t k = static_cast<std::size_t>(lineIndex[i]);
        v[2 * i] = lineOut[i][k];
        v[2 * i + 1] = lineBack[i][k];
    }
    for (int lane = 0; lane < 6; ++lane)
        for (int j = 0; j < numStages; ++j)
        {
            double& s1 = referenceS1[j][lane];
            double& s2 = referenceS2[j][lane];
            const double w = apA2 * v[lane] + s1;
            s1 = apA1 * (v[lane] - w) + s2;
            s2 = v[lane] - apA2 * w;
            v[lane] = w;
        }
    double y;
    feed(&x, &v, &y, 1, nullptr);
    return y;
}

} // namespace te1
