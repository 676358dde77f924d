#pragma once

#include "Lanes.h"

namespace te1
{

// A memoryless curve run at four times the rate, so that the harmonics it makes up to twice the rate are
// filtered away instead of folding back into the band. Up and down go through two half-band stages, each
// a pair of allpass chains (polyphase IIR): nothing looks ahead, so the latency stays 0, and the band up
// to 0.4 of the rate passes flat within 0.001 dB, delayed by about 3.4 samples. The first stage keeps
// 0 .. 0.208 of its own rate and stops from 0.292 on by 75 dB; the second, which only has to clear the
// first's stop band, keeps 0 .. 0.146 and stops from 0.354 on by 37 dB (the curve's harmonics that far up
// are faint, and the age and tone filters take them further down). State only: reset() silences it.
class Oversampled
{
public:
    Oversampled();
    void reset();

    // The curve's samples come in pieces of up to kPiece: each fed, then the piece shaped, then each taken
    // back, so that a caller's loops before and after the curve can take the first stage's two ways.
    static constexpr int kPiece = 64;
    // Sample i of the piece, into the first stage.
    void feed(int i, double x) { wideUp.up(x, twice + 2 * i); }
    // The curve of the piece's first n samples at four times the rate. The second stage's two ways and the
    // curve share one loop: their states wait on different things.
    template <typename Curve> void shape(int n, Curve curve)
    {
        for (int i = 0; i < 2 * n; ++i)
        {
            double fine[2];
            narrowUp.up(twice[i], fine);
            twice[i] = narrowDown.down(curve(fine[0]), curve(fine[1]));
        }
    }
    // Sample i of the piece, back at the rate.
    double take(int i) { return wideDown.down(twice[2 * i], twice[2 * i + 1]); }

    // A stage's coefficients, in the order the two chains share them out (even ones to the first).
    static constexpr int kWide = 6;
    static constexpr int kNarrow = 2;
    static const double (&wideCoefs())[kWide];
    static const double (&narrowCoefs())[kNarrow];

private:
    // Both of a half-band stage's allpass chains side by side, the first in lane 0.
    using Pair = Doubles2;
    // One way through a half-band stage with N coefficients: its two allpass chains at the lower rate, each
    // of first-order sections (a + z^-1) / (1 + a z^-1) one after another.
    template <int N> class HalfBand
    {
    public:
        static_assert(N % 2 == 0, "the two chains take a coefficient each in turn");
        explicit HalfBand(const double (&coefs)[N])
        {
            for (int k = 0; k < N / 2; ++k)
                a[k] = Pair{coefs[2 * k], coefs[2 * k + 1]};
            reset();
        }
        // The pair of samples at twice the rate that x stands for, the earlier first.
        void up(double x, double* pair)
        {
            const Pair y = chains(Pair{x, x});
            pair[0] = y[0];
            pair[1] = y[1];
        }
        // Two samples at twice the rate, the earlier first, to one at the rate.
        double down(double earlier, double later)
        {
            const Pair y = chains(Pair{later, earlier});
            return 0.5 * (y[0] + y[1]);
        }
        void reset()
        {
            for (int k = 0; k < N / 2; ++k)
                in[k] = out[k] = Pair{0.0, 0.0};
        }

    private:
        Pair chains(Pair x)
        {
            for (int k = 0; k < N / 2; ++k)
            {
                // Only the product with the last output waits on the sample before.
                const Pair y = (a[k] * x + in[k]) - a[k] * out[k];
                in[k] = x;
                out[k] = y;
                x = y;
            }
            return x;
        }
        Pair a[N / 2];
        Pair in[N / 2];
        Pair out[N / 2];
    };

    double twice[2 * kPiece];
    HalfBand<kWide> wideUp;
    HalfBand<kNarrow> narrowUp;
    HalfBand<kNarrow> narrowDown;
    HalfBand<kWide> wideDown;
};

} // namespace te1
