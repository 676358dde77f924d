#pragma once

#include <cmath>
#include <complex>

// Responses evaluated from coefficients, independently of the designer's own helpers.
namespace testing_response
{
constexpr double kPi = 3.14159265358979323846;

template <typename C> std::complex<double> response(const C& c, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
}

template <typename C> double gainDb(const C& c, double f, double fs)
{
    return 20.0 * std::log10(std::abs(response(c, f, fs)));
}

// First-order section b0 + b1 z^-1 over 1 + a1 z^-1.
struct FirstOrder
{
    double b0;
    double b1;
    double b2 = 0.0;
    double a1;
    double a2 = 0.0;
};

template <typename C> bool finite(const C& c)
{
    return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) &&
           std::isfinite(c.a2);
}

// Both poles strictly inside the unit circle (the stability triangle).
template <typename C> bool stable(const C& c)
{
    return std::abs(c.a2) < 1.0 && std::abs(c.a1) < 1.0 + c.a2;
}
} // namespace testing_response
