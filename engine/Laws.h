#pragma once

namespace te1
{

// 10^(dB/20), exactly 0 at or below -150 dB.
double dbToGain(double db);
// Gain of a dial law (11 levels in dB for dial 0..10) at dial value v; linear in amplitude below 1.
double dialLaw(const double (&law)[11], double v);
// Output level: -20 dB at 0, 0 dB at 5, +20 dB at 10, as a gain.
double outputLaw(double v);

// The dials' levels in dB at positions 0..10.
constexpr double inputLawDb[11] = {-200.0, -16.9, -10.1, -5.8, -2.6, 0.0, 2.1, 4.0, 5.7, 7.2, 8.6};
constexpr double echoLawDb[11] = {-200.0, -18.8, -11.3, -6.5, -2.9, 0.0, 2.5, 4.6, 6.5, 8.2, 9.8};
constexpr double feedbackLawDb[11] = {-200.0, -38.28, -24.43, -16.33, -10.58, -6.13,
                                      -2.5,   0.57,   3.38,   5.94,   8.2};
constexpr double reverbLawDb[11] = {-200.0, -18.82, -11.31, -6.52, -2.92, 0.0, 2.46, 4.6, 6.49, 8.19, 9.73};

} // namespace te1
