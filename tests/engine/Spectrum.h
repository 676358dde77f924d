#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

// The spectrum of a steady tone's render, read as levels of components: a Blackman-Harris window (side
// lobes below -92 dB, falling further away from the main lobe, so that with bins of 0.73 Hz a component
// 30 Hz from the tone reads true to below -100 dB of it), each component's level the power of its bins
// within the main lobe, so that where it falls between bins costs nothing.
class Spectrum
{
public:
    // The last `n` samples of `signal` (a power of two), taken at `fs`.
    Spectrum(const std::vector<double>& signal, double fs, std::size_t n)
    {
        std::vector<std::complex<double>> x(n);
        const std::size_t from = signal.size() - n;
        double windowSum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double t = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
            const double w =
                0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            windowSum += w * w;
            x[i] = signal[from + i] * w;
        }
        fft(x);
        power.resize(n / 2);
        // Scaled so that a sine of amplitude A sums to A^2 / 2 over its lobe.
        for (std::size_t k = 0; k < n / 2; ++k)
            power[k] = 2.0 * std::norm(x[k]) / (static_cast<double>(n) * windowSum);
        binHz = fs / static_cast<double>(n);
    }

    // The points that give bins of 0.73 Hz at fs, as 2^16 do at 48 kHz.
    static std::size_t pointsFor(double fs)
    {
        std::size_t n = 65536;
        while (static_cast<double>(n) < 65536.0 * fs / 48000.0 * 0.99)
            n *= 2;
        return n;
    }

    // The amplitude of the component nearest `hz`.
    double amplitudeAt(double hz) const
    {
        return lobeAmplitude(static_cast<std::size_t>(std::lround(hz / binHz)));
    }

    // The loudest component more than `guardHz` from every harmonic of `f0` (and from 0 Hz), and where it
    // lies: what the curve's harmonics folded back, with whatever else is not the tone.
    struct Component
    {
        double hz;
        double amplitude;
    };
    Component loudestBetweenHarmonics(double f0, double guardHz) const
    {
        std::size_t best = 0;
        for (std::size_t k = 1; k < power.size(); ++k)
        {
            const double hz = static_cast<double>(k) * binHz;
            const double fromHarmonic = std::fabs(hz - f0 * std::round(hz / f0));
            if (fromHarmonic > guardHz && hz > guardHz && (best == 0 || power[k] > power[best]))
                best = k;
        }
        return {static_cast<double>(best) * binHz, lobeAmplitude(best)};
    }

private:
    static constexpr std::size_t kLobe = 5;

    double lobeAmplitude(std::size_t centre) const
    {
        double sum = 0.0;
        for (std::size_t k = centre > kLobe ? centre - kLobe : 0; k <= centre + kLobe && k < power.size();
             ++k)
            sum += power[k];
        return std::sqrt(2.0 * sum);
    }

    static void fft(std::vector<std::complex<double>>& x)
    {
        const std::size_t n = x.size();
        for (std::size_t i = 1, j = 0; i < n; ++i)
        {
            std::size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(x[i], x[j]);
        }
        for (std::size_t len = 2; len <= n; len <<= 1)
        {
            const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
            for (std::size_t i = 0; i < n; i += len)
            {
                std::complex<double> w = 1.0;
                for (std::size_t j = 0; j < len / 2; ++j)
                {
                    const std::complex<double> u = x[i + j];
                    const std::complex<double> v = x[i + j + len / 2] * w;
                    x[i + j] = u + v;
                    x[i + j + len / 2] = u - v;
                    w *= step;
                }
            }
        }
    }

    double binHz = 1.0;
    std::vector<double> power;
};
