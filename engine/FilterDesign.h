#pragma once

namespace te1
{
namespace rm
{

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); first-order sections have b2 = a2 = 0.
struct Coef
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Every filter is specified by its response at this rate; other rates match it.
constexpr double kDesignRate = 48000.0;
// Direct designs limit their corner to kDirectLimit times the rate, their 48 kHz references to
// kReferenceLimit (the same fraction of 48 kHz); the tone and playback filters use the second pair.
constexpr double kDirectLimit = 0.45;
constexpr double kReferenceLimit = 21600.0;
constexpr double kToneDirectLimit = 0.49;
constexpr double kToneReferenceLimit = 23520.0;

// Whether the filters match their 48 kHz references at rate fs: at 44 kHz and above, away from 48 kHz.
inline bool matchesAt(double fs)
{
    return fs >= 44000.0 && (fs - 48000.0 > 0.5 || 48000.0 - fs > 0.5);
}

// Finds coefficients at the running rate whose squared magnitude equals a 48 kHz reference's at DC and at
// the match frequencies, with poles and zeros inside the unit circle. Stack only: safe on the audio thread.
struct Matcher
{
    static constexpr double P1[2] = {6000.0, 14000.0};
    static constexpr double P2[4] = {3000.0, 7000.0, 11000.0, 15000.0};
    static constexpr double PD[4] = {4000.0, 8000.0, 12000.0, 16000.0};

    double fs = 48000.0;

    // order 1 matches at two frequencies, any other order at four; freqs null picks P1 or P2. On failure
    // out keeps the caller's value, or holds the non-finite result when only the last test failed.
    bool match(const Coef& reference, int order, Coef& out, const double* freqs = nullptr) const;
};

// Minimum-phase factor x of P(phi) = c0 + c1 phi + c2 phi^2, |X(e^jw)|^2 = P(sin^2(w/2)); strict keeps the
// roots strictly inside the unit circle (poles), loose lets them touch it (zeros).
bool factor(double c0, double c1, double c2, bool strict, double* out);

// Worst error over 20 Hz..16 kHz of candidate (at fs, with a first-order allpass when allpass < 1) against
// reference (at 48 kHz), 0.1 dB weighing as one degree.
double score(const Coef& reference, const Coef& candidate, double allpass, double fs);

// Coefficient 0.8..1 of the first-order allpass that best corrects candidate's phase; 1 means none.
double allpassFor(const Coef& candidate, const Coef& reference, double fs);

// Complex response of c at frequency f for sample rate rate, as magnitude squared and phase.
double magnitudeSquared(const Coef& c, double f, double rate);
double phase(const Coef& c, double f, double rate);

// Direct designs. Cookbook high-pass and low-pass take the corner as given (callers limit it).
Coef rbjHighpass(double f, double q, double rate);
Coef rbjLowpass(double f, double q, double rate);
// Two-pole low-pass with unity DC gain from pole mapping; finite at any corner.
Coef poleMappedLowpass(double f, double q, double rate);
// Second-order low-pass with matched poles and a fitted first-order zero; finite at any corner.
Coef matchedLowpass(double f, double q, double rate);
// One-pole low-pass coefficient 1 - exp(-2 pi f / rate).
double onePoleCoef(double f, double rate);

// A one-pole low-pass y += g (c0 x[n] + c1 x[n-1] - y); the direct design has (c0, c1) = (1, 0).
struct OnePole
{
    double g = 1.0;
    double c0 = 1.0;
    double c1 = 0.0;
    bool matched = false;
};

// The one-pole at corner f: the direct design at min(f, directLimit * fs), or, when matching, the
// first-order match of its 48 kHz reference at min(f, referenceLimit), accepted only with -1 < a1 < 0.
OnePole designOnePole(const Matcher& matcher, bool matching, double f, double referenceLimit,
                      double directLimit);

// Pole-mapped two-pole low-pass designed at 48 kHz and matched to the running rate. On success writes the
// five coefficients of section (its state untouched) and returns true; otherwise leaves it as it was.
template <typename Section> bool lowpass48(const Matcher& matcher, Section& section, double f, double q)
{
    const Coef reference = poleMappedLowpass(f, q, kDesignRate);
    Coef out;
    if (!matcher.match(reference, 2, out))
        return false;
    section.b0 = out.b0;
    section.b1 = out.b1;
    section.b2 = out.b2;
    section.a1 = out.a1;
    section.a2 = out.a2;
    return true;
}

// The dry low-pass refit: the best of the direct design, a weighted least-squares fit and a match at PD
// with a phase-correcting allpass, scored against the 48 kHz design of the same corner and Q.
struct DryFit
{
    enum class Winner
    {
        direct,
        leastSquares,
        matched
    };

    Coef coef;            // the winner
    double allpass = 1.0; // below 1 only when the matched candidate won
    Winner winner = Winner::direct;
    double directScore = 0.0;
    bool leastSquaresFinite = false; // all eight passes gave finite coefficients
    bool leastSquaresStable = false; // and the result is stable with margin
    Coef leastSquares;
    double leastSquaresScore = 0.0; // scored only when stable
    bool matchedFound = false;
    Coef matched;
    double matchedAllpass = 1.0;
    double matchedScore = 0.0;
};

DryFit fitDryLowpass(double f, double q, double fs, const Matcher& matcher);

} // namespace rm
} // namespace te1
