/*
 * Turns corner frequencies and Qs into filter coefficients, either directly at the running rate or
 * by fitting a 48 kHz reference there. Matching works on squared magnitudes: Matcher::match sets
 * up linear equations, solve finds the two polynomials, and factor turns each back into filter
 * coefficients. The phase is ignored by that route, so allpassFor looks for a correction and score
 * weighs magnitude and phase together. fitDryLowpass runs the competing designs and keeps the
 * lowest score. The functions share no mutable state; results travel through return values and
 * output arguments.
 */
#include "FilterDesign.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace te1
{
namespace rm
{
namespace
{
using Complex = std::complex<double>;

// Poles have to stay inside the unit circle, so their limit is just under 1. Zeros may lie on it,
// and the small excess lets them pass despite rounding.
constexpr double kStrictLimit = 0.999999999999;
constexpr double kLooseLimit = 1.000000001;

Complex response(const Coef& c, double f, double rate)
{
    // The rate only converts f to an angle, so the same f in Hz can be compared between filters
    // that run at different rates.
    const Complex z1 = std::polar(1.0, -2.0 * kPi * f / rate);
    const Complex z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// First-order allpass (x + z^-1) / (1 + x z^-1) at the running rate.
Complex allpass(double x, double f, double fs)
{
    // At x = 1 numerator and denominator are equal and the section does nothing, which is why 1
    // stands for no allpass.
    const Complex z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    return (x + z1) / (1.0 + x * z1);
}

bool allFinite(const Coef& c)
{
    return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) &&
           std::isfinite(c.a2);
}

// Solves the n x n system held in m (each row n coefficients then the right-hand side).
template <int N> bool solve(double (&m)[N][N + 1], int n, double* x)
{
    // Gaussian elimination with row pivoting, done in place, so m is destroyed. The right-hand
    // side sits in column n, not in the last column: a first-order match uses n = 2 inside a 4 x 5
    // array.
    for (int col = 0; col < n; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        // Written as a negated comparison so that a NaN pivot is refused along with a zero one.
        if (!(std::abs(m[pivot][col]) > 1e-300))
            return false;
        if (pivot != col)
            for (int k = 0; k <= n; ++k)
                std::swap(m[pivot][k], m[col][k]);
        for (int r = col + 1; r < n; ++r)
        {
            const double factorRow = m[r][col] / m[col][col];
            for (int k = col; k <= n; ++k)
                m[r][k] -= factorRow * m[col][k];
        }
    }
    for (int r = n - 1; r >= 0; --r)
    {
        double sum = m[r][n];
        for (int k = r + 1; k < n; ++k)
            sum -= m[r][k] * x[k];
        x[r] = sum / m[r][r];
    }
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(x[k]))
            return false;
    return true;
}

// One way of splitting a squared magnitude into (x0, mid, x2); returns the root radius, or -1 if none.
double factorCandidate(double sum, double mid, double k, double* out)
{
    // x0 and x2 are the two numbers with the given sum and the product -k / 4, that is, the roots
    // of a quadratic whose discriminant is disc. A negative disc means no real pair exists.
    const double disc = sum * sum + k;
    if (!(disc >= 0.0))
        return -1.0;
    const double root = std::sqrt(disc);
    const double v1 = 0.5 * (sum + root);
    const double v2 = 0.5 * (sum - root);
    // Taking the larger value as x0 makes the product of the two roots, x2 / x0, at most 1 in
    // magnitude, which favours the minimum-phase ordering.
    const double x0 = std::abs(v1) >= std::abs(v2) ? v1 : v2;
    const double x2 = std::abs(v1) >= std::abs(v2) ? v2 : v1;
    if (!(std::abs(x0) > 1e-300))
        return -1.0;
    const double d = mid * mid - 4.0 * x0 * x2;
    double radius;
    // Complex roots are conjugates, so their product x2 / x0 is the squared radius. Real roots can
    // differ, and the larger one decides.
    if (d < 0.0)
        radius = std::sqrt(std::abs(x2 / x0));
    else
    {
        const double sd = std::sqrt(d);
        radius = std::max(std::abs((sd - mid) / (2.0 * x0)), std::abs((-mid - sd) / (2.0 * x0)));
    }
    out[0] = x0;
    out[1] = mid;
    out[2] = x2;
    return radius;
}

// Worst phase error in radians of candidate with allpass x against reference, 100 Hz..16 kHz.
double phaseObjective(const Coef& candidate, const Coef& reference, double x, double fs)
{
    double worst = 0.0;
    for (int k = 0; k < 48; ++k)
    {
        // 48 points spaced evenly in log frequency, from 100 Hz at k = 0 to 100 * 160 = 16000 Hz
        // at k = 47.
        const double f = 100.0 * std::pow(160.0, k / 47.0);
        const Complex r =
            response(candidate, f, fs) * allpass(x, f, fs) / response(reference, f, kDesignRate);
        const double e = std::abs(std::arg(r));
        if (e > worst)
            worst = e;
    }
    return worst;
}

bool stableWithMargin(const Coef& c)
{
    // The stability triangle of a second-order denominator, |a2| < 1 and |a1| < 1 + a2, drawn in
    // slightly so that poles almost on the unit circle are refused.
    return std::abs(c.a2) < 0.999999999 && std::abs(c.a1) < 1.0 + c.a2 - 1e-9;
}

// Eight passes of a weighted equation-error fit of reference (at 48 kHz) by a biquad at fs.
bool leastSquaresFit(const Coef& reference, double fs, Coef& out)
{
    constexpr int kPoints = 96;
    constexpr int kRows = 2 * kPoints;
    constexpr int kCols = 5;
    double a1 = 0.0;
    double a2 = 0.0;
    double x[kCols] = {};
    for (int pass = 0; pass < 8; ++pass)
    {
        double m[kRows][kCols + 1];
        for (int k = 0; k < kPoints; ++k)
        {
            const double f = 10.0 * std::pow(1800.0, k / 95.0);
            const Complex z1 = std::polar(1.0, -2.0 * kPi * f / fs);
            const Complex z2 = z1 * z1;
            const Complex h = response(reference, f, kDesignRate);
            // The rows state B - h A = 0, an error that is scaled by |A|. Dividing by the previous
            // pass's |A| moves the fit towards the true response error; the first pass has a1 = a2
            // = 0 and so weighs all points equally.
            const double w = 1.0 / std::abs(1.0 + a1 * z1 + a2 * z2);
            const Complex row[kCols + 1] = {1.0, z1, z2, -h * z1, -h * z2, h};
            for (int c = 0; c <= kCols; ++c)
            {
                // Each complex equation becomes two real rows, so 96 frequencies give 192 rows for
                // five unknowns.
                m[2 * k][c] = w * row[c].real();
                m[2 * k + 1][c] = w * row[c].imag();
            }
        }
        // Householder QR, the right-hand side carried along as the last column.
        for (int col = 0; col < kCols; ++col)
        {
            double norm2 = 0.0;
            for (int r = col; r < kRows; ++r)
                norm2 += m[r][col] * m[r][col];
            const double norm = std::sqrt(norm2);
            if (!(norm > 1e-300))
                return false;
            // Giving alpha the opposite sign to the diagonal entry avoids cancellation in v[col]
            // and keeps vv, a divisor below, above zero.
            const double alpha = m[col][col] > 0.0 ? -norm : norm;
            double v[kRows];
            double vv = 0.0;
            for (int r = col; r < kRows; ++r)
            {
                v[r] = m[r][col] - (r == col ? alpha : 0.0);
                vv += v[r] * v[r];
            }
            for (int c = col; c <= kCols; ++c)
            {
                double dot = 0.0;
                for (int r = col; r < kRows; ++r)
                    dot += v[r] * m[r][c];
                const double s = 2.0 * dot / vv;
                for (int r = col; r < kRows; ++r)
                    m[r][c] -= s * v[r];
            }
        }
        for (int r = kCols - 1; r >= 0; --r)
        {
            double sum = m[r][kCols];
            for (int c = r + 1; c < kCols; ++c)
                sum -= m[r][c] * x[c];
            x[r] = sum / m[r][r];
        }
        for (double v : x)
            if (!std::isfinite(v))
                return false;
        // The new denominator only feeds the next pass's weights. Nothing here forces its poles
        // inside the unit circle, so the caller has to test stability.
        a1 = x[3];
        a2 = x[4];
    }
    out = Coef{x[0], x[1], x[2], x[3], x[4]};
    return true;
}
} // namespace

bool Matcher::match(const Coef& reference, int order, Coef& out, const double* freqs) const
{
    const bool first = order == 1;
    const int n = first ? 2 : 4;
    const double* f = freqs != nullptr ? freqs : (first ? P1 : P2);

    const double dc = (reference.b0 + reference.b1 + reference.b2) / (1.0 + reference.a1 + reference.a2);
    const double g = std::isinf(dc) ? HUGE_VAL : dc * dc;

    double m[4][5] = {};
    for (int i = 0; i < n; ++i)
    {
        // The squared magnitude of a filter is a polynomial ratio in phi = sin^2(w / 2). phi is
        // taken at the running rate and h at 48 kHz, which ties the two rates together at the same
        // frequency in Hz.
        const double s = std::sin(kPi * f[i] / fs);
        const double phi = s * s;
        const double h = std::norm(response(reference, f[i], kDesignRate));
        if (first)
        {
            // Each row is g + m1 phi + m2 phi^2 = h (1 + d1 phi + d2 phi^2) with the unknowns
            // moved to the left. The constant terms g and 1 fix the DC gain, so DC needs no row of
            // its own.
            m[i][0] = phi * h;
            m[i][1] = -phi;
            m[i][2] = g - h;
        }
        else
        {
            m[i][0] = phi * h;
            m[i][1] = phi * phi * h;
            m[i][2] = -phi;
            m[i][3] = -phi * phi;
            m[i][4] = g - h;
        }
    }
    double x[4] = {};
    // A flat reference has h equal to g at each frequency, which makes the columns proportional
    // and the system singular, so callers need a fallback.
    if (!solve(m, n, x))
        return false;

    const double d1 = x[0];
    const double d2 = first ? 0.0 : x[1];
    const double m1 = first ? x[1] : x[2];
    const double m2 = first ? 0.0 : x[3];
    double alpha[3];
    double beta[3];
    if (!factor(1.0, d1, d2, true, alpha))
        return false;
    if (!factor(g, m1, m2, false, beta))
        return false;
    // alpha[0] cannot be zero here, because factorCandidate refuses a leading coefficient that
    // small. Dividing by it brings the denominator to the form 1 + a1 z^-1 + a2 z^-2.
    out = Coef{beta[0] / alpha[0], beta[1] / alpha[0], beta[2] / alpha[0], alpha[1] / alpha[0],
               alpha[2] / alpha[0]};
    return allFinite(out);
}

bool factor(double c0, double c1, double c2, bool strict, double* out)
{
    const double limit = strict ? kStrictLimit : kLooseLimit;
    const double s = c0 + c1 + c2;
    // c0 is the squared gain at DC and s the one at half the rate. c0 must be positive, so a
    // reference with no gain at DC, such as a high-pass, cannot be matched. A tiny negative s
    // counts as rounding and is clamped to zero below.
    if (!(c0 > 0.0) || !(s > -1e-12 * c0))
        return false;
    const double r0 = std::sqrt(c0);
    const double r1 = std::sqrt(std::max(s, 0.0));
    const double k = -c2 / 4.0;
    // The coefficients must add up to r0 at DC and to plus or minus r1 with alternating signs. The
    // two signs give the two candidates, with p and q trading places. For c0 = 1, c1 = -0.75, c2 =
    // 0: r0 = 1, r1 = 0.5, p = 0.75, q = 0.25; the first candidate is {0.75, 0.25, 0} with radius
    // 1/3, the second {0.25, 0.75, 0} with radius 3, so the first wins.
    const double p = 0.5 * (r0 + r1);
    const double q = 0.5 * (r0 - r1);

    double a[3];
    double b[3];
    const double radiusA = factorCandidate(p, q, k, a);
    const double radiusB = factorCandidate(q, p, k, b);
    const bool validA = radiusA >= 0.0 && radiusA < limit;
    const bool validB = radiusB >= 0.0 && radiusB < limit;
    const double* chosen = nullptr;
    if (validA && validB)
        chosen = radiusB < radiusA ? b : a;
    else if (validA)
        chosen = a;
    else if (validB)
        chosen = b;
    else
        return false;
    std::copy(chosen, chosen + 3, out);
    return true;
}

double score(const Coef& reference, const Coef& candidate, double allpassCoef, double fs)
{
    constexpr double kDegrees = 180.0 / kPi;
    double worst = 0.0;
    for (int k = 0; k < 64; ++k)
    {
        const double f = 20.0 * std::pow(800.0, k / 63.0);
        Complex r = response(candidate, f, fs) / response(reference, f, kDesignRate);
        if (allpassCoef < 1.0)
            r *= allpass(allpassCoef, f, fs);
        // Dividing by 0.1 puts decibels on the scale of degrees: 0.25 dB off counts 2.5 and
        // outweighs a phase error of 2 degrees.
        const double magnitudeError = std::abs(20.0 * std::log10(std::abs(r))) / 0.1;
        const double phaseError = std::abs(std::arg(r)) * kDegrees;
        if (std::isnan(magnitudeError) || std::isnan(phaseError))
            continue;
        worst = std::max(worst, std::max(magnitudeError, phaseError));
    }
    return worst;
}

double allpassFor(const Coef& candidate, const Coef& reference, double fs)
{
    constexpr double kGolden = 0.6180339887498949;
    double lo = 0.8;
    double hi = 1.0;
    // Golden-section search: x1 and x2 divide 0.8..1 in the golden ratio, so each step reuses one
    // of the two earlier evaluations. After 48 steps the bracket is about 2e-11 wide.
    double x1 = 0.876393202250021;
    double x2 = 0.923606797749979;
    double f1 = phaseObjective(candidate, reference, x1, fs);
    double f2 = phaseObjective(candidate, reference, x2, fs);
    for (int i = 0; i < 48; ++i)
    {
        if (f1 < f2)
        {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kGolden * (hi - lo);
            f1 = phaseObjective(candidate, reference, x1, fs);
        }
        else
        {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kGolden * (hi - lo);
            f2 = phaseObjective(candidate, reference, x2, fs);
        }
    }
    const double x = 0.5 * (lo + hi);
    // The allpass is used only if it beats having none, so the worst phase error by this measure
    // does not grow.
    return phaseObjective(candidate, reference, x, fs) < phaseObjective(candidate, reference, 1.0, fs) ? x
                                                                                                       : 1.0;
}

double magnitudeSquared(const Coef& c, double f, double rate)
{
    return std::norm(response(c, f, rate));
}

double phase(const Coef& c, double f, double rate)
{
    return std::arg(response(c, f, rate));
}

Coef rbjHighpass(double f, double q, double rate)
{
    const double w = 2.0 * kPi * f / rate;
    const double cw = std::cos(w);
    // For f between half the rate and the rate, sin(w) and so alpha turn negative and |a2| exceeds
    // 1, making the filter unstable. This is why the corner must be limited beforehand.
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + cw) / (2.0 * a0);
    return Coef{b0, -(1.0 + cw) / a0, b0, -2.0 * cw / a0, (1.0 - alpha) / a0};
}

Coef rbjLowpass(double f, double q, double rate)
{
    const double w = 2.0 * kPi * f / rate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - cw) / (2.0 * a0);
    return Coef{b0, (1.0 - cw) / a0, b0, -2.0 * cw / a0, (1.0 - alpha) / a0};
}

Coef poleMappedLowpass(double f, double q, double rate)
{
    const double w = 2.0 * kPi * f / rate;
    double a1;
    double a2;
    // Above q = 0.5 the poles are a complex pair, otherwise two real ones; the split keeps both
    // square roots real. At q = 0.5 exactly, s = 0 and both poles are exp(-w).
    if (q > 0.5)
    {
        const double r = std::exp(-w / (2.0 * q));
        a1 = -2.0 * r * std::cos(w * std::sqrt(1.0 - 1.0 / (4.0 * q * q)));
        a2 = r * r;
    }
    else
    {
        const double e = 1.0 / (2.0 * q);
        const double s = std::sqrt(1.0 / (4.0 * q * q) - 1.0);
        const double p1 = std::exp(-w * (e - s));
        const double p2 = std::exp(-w * (e + s));
        a1 = -(p1 + p2);
        a2 = p1 * p2;
    }
    return Coef{1.0 + a1 + a2, 0.0, 0.0, a1, a2};
}

Coef matchedLowpass(double f, double q, double rate)
{
    const double w = 2.0 * kPi * f / rate;
    const double zeta = 1.0 / (2.0 * q);
    const double a2 = std::exp(-2.0 * zeta * w);
    // cos covers complex poles and cosh real ones, so one formula for a1 serves both sides of zeta
    // = 1.
    const double c = zeta <= 1.0 ? std::cos(w * std::sqrt(1.0 - zeta * zeta))
                                 : std::cosh(w * std::sqrt(zeta * zeta - 1.0));
    const double a1 = -2.0 * std::exp(-zeta * w) * c;
    const double bigA0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    const double bigA1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
    const double bigA2 = -4.0 * a2;
    const double sw = std::sin(0.5 * w);
    const double phi1 = sw * sw;
    const double phi0 = 1.0 - phi1;
    const double phi2 = 4.0 * phi0 * phi1;
    // The analogue low-pass has gain q at its corner, so r1 is the squared numerator needed there:
    // |A|^2 at f times q^2.
    const double r1 = (bigA0 * phi0 + bigA1 * phi1 + bigA2 * phi2) * q * q;
    // Solves for the squared numerator at half the rate. If the corner needs less than the DC part
    // already gives, the result would be negative, and zero is the nearest usable value.
    const double bigB1 = std::max((r1 - bigA0 * phi0) / phi1, 0.0);
    // b0 + b1 = sqrt(bigA0) gives unity gain at DC, and b0 - b1 = sqrt(bigB1) sets the gain at
    // half the rate.
    const double b0 = 0.5 * (std::sqrt(bigA0) + std::sqrt(bigB1));
    return Coef{b0, std::sqrt(bigA0) - b0, 0.0, a1, a2};
}

double onePoleCoef(double f, double rate)
{
    return 1.0 - std::exp(-2.0 * kPi * f / rate);
}

OnePole designOnePole(const Matcher& matcher, bool matching, double f, double referenceLimit,
                      double directLimit)
{
    OnePole result;
    // The direct design is stored first, so a failed or refused match simply returns it.
    result.g = onePoleCoef(std::min(f, directLimit * matcher.fs), matcher.fs);
    if (!matching)
        return result;
    const double p = std::exp(-2.0 * kPi * std::min(f, referenceLimit) / kDesignRate);
    const Coef reference{1.0 - p, 0.0, 0.0, -p, 0.0};
    Coef out;
    if (matcher.match(reference, 1, out) && out.a1 > -1.0 && out.a1 < 0.0)
    {
        // With -1 < a1 < 0, g stays between 0 and 1 and is a valid divisor. For b0 = 0.6, b1 =
        // 0.1, a1 = -0.3: g = 0.7, c0 is about 0.857 and c1 about 0.143.
        result.g = 1.0 + out.a1;
        result.c0 = out.b0 / result.g;
        result.c1 = out.b1 / result.g;
        result.matched = true;
    }
    return result;
}

DryFit fitDryLowpass(double f, double q, double fs, const Matcher& matcher)
{
    // match works at matcher.fs while the other fits and the scores use fs, so the two must be the
    // same rate.
    const Coef reference = matchedLowpass(f, q, kDesignRate);
    DryFit fit;
    fit.coef = matchedLowpass(f, q, fs);
    fit.directScore = score(reference, fit.coef, 1.0, fs);
    double best = fit.directScore;

    fit.leastSquaresFinite = leastSquaresFit(reference, fs, fit.leastSquares);
    fit.leastSquaresStable = fit.leastSquaresFinite && stableWithMargin(fit.leastSquares);
    // score sees only the frequency response, where an unstable filter can look good, so stability
    // is tested before it may compete.
    if (fit.leastSquaresStable)
    {
        fit.leastSquaresScore = score(reference, fit.leastSquares, 1.0, fs);
        if (fit.leastSquaresScore < best)
        {
            fit.coef = fit.leastSquares;
            fit.winner = DryFit::Winner::leastSquares;
            best = fit.leastSquaresScore;
        }
    }

    fit.matchedFound = matcher.match(reference, 2, fit.matched, Matcher::PD);
    if (fit.matchedFound)
    {
        fit.matchedAllpass = allpassFor(fit.matched, reference, fs);
        fit.matchedScore = score(reference, fit.matched, fit.matchedAllpass, fs);
        // A strict comparison leaves ties with the earlier candidate. No stability test is needed
        // here, since factor has already held the poles inside the unit circle.
        if (fit.matchedScore < best)
        {
            fit.coef = fit.matched;
            fit.allpass = fit.matchedAllpass;
            fit.winner = DryFit::Winner::matched;
        }
    }
    return fit;
}

} // namespace rm
} // namespace te1
