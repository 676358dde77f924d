#pragma once

namespace te1
{

// A memoryless curve run at four times the rate, so that the harmonics it makes up to twice the rate are
// filtered away instead of folding back into the band. Up and down go through two half-band stages, each
// a pair of allpass chains (polyphase IIR): nothing looks ahead, so the latency stays 0, and the band up
// to 0.4 of the rate passes flat within 1e-6 dB, delayed by about 4.7 samples. The first stage keeps
// 0 .. 0.208 of its own rate and stops from 0.292 on by 100 dB; the second, which only has to clear the
// first's stop band, keeps 0 .. 0.146 and stops from 0.354 on by 70 dB. State only: reset() silences it.
class Oversampled
{
public:
    Oversampled();
    void reset();

    template <typename Curve> double process(double x, Curve curve)
    {
        double up[2];
        wideUp.up(x, up);
        double y[2];
        for (int i = 0; i < 2; ++i)
        {
            double fine[2];
            narrowUp.up(up[i], fine);
            y[i] = narrowDown.down(curve(fine[0]), curve(fine[1]));
        }
        return wideDown.down(y[0], y[1]);
    }

    // A stage's coefficients, in the order the two chains share them out (even ones to the first).
    static constexpr int kWide = 8;
    static constexpr int kNarrow = 4;
    static const double (&wideCoefs())[kWide];
    static const double (&narrowCoefs())[kNarrow];

private:
    // One way through a half-band stage with N coefficients: its two allpass chains at the lower rate.
    template <int N> class HalfBand
    {
    public:
        explicit HalfBand(const double (&coefs)[N])
        {
            for (int k = 0; k < N; ++k)
                a[k] = coefs[k];
            reset();
        }
        // The pair of samples at twice the rate that x stands for, the earlier first.
        void up(double x, double (&pair)[2])
        {
            pair[0] = chain<0>(x);
            pair[1] = chain<1>(x);
        }
        // Two samples at twice the rate, the earlier first, to one at the rate.
        double down(double earlier, double later) { return 0.5 * (chain<0>(later) + chain<1>(earlier)); }
        void reset()
        {
            for (int k = 0; k < N; ++k)
                in[k] = out[k] = 0.0;
        }

    private:
        // First-order allpass sections (a + z^-1) / (1 + a z^-1), one after another.
        template <int Path> double chain(double x)
        {
            for (int k = Path; k < N; k += 2)
            {
                const double y = a[k] * (x - out[k]) + in[k];
                in[k] = x;
                out[k] = y;
                x = y;
            }
            return x;
        }
        double a[N];
        double in[N];
        double out[N];
    };

    HalfBand<kWide> wideUp;
    HalfBand<kNarrow> narrowUp;
    HalfBand<kNarrow> narrowDown;
    HalfBand<kWide> wideDown;
};

} // namespace te1
