#include "ulvane/scattering/strfac/polycrystal.h"

#include <cmath>
#include <complex>

#include "ulvane/scattering/strfac/reduced_phase.h"

namespace ulvane::scattering::strfac {

namespace {

using complex = std::complex<double>;

// ln y = -(q d sigma)^2, kept apart from y since near q = 0 it has digits that y = 1 has lost.
double log_disorder(double q, double spacing, double disorder) {
    return -q * spacing * q * spacing * (disorder * disorder);
}

double background(double y, double n) {
    return ((2.0 / (n * n)) * y / ((1.0 + y) * (1.0 + y)) + ((1.0 - y) / (1.0 + y)) / n) * n * n;
}

// e^w - 1 without the loss of e^w - 1 for small w.
complex expm1(complex w) {
    const double half_sine = std::sin(w.imag() / 2.0);
    return {std::expm1(w.real()) * std::cos(w.imag()) - 2.0 * half_sine * half_sine,
            std::exp(w.real()) * std::sin(w.imag())};
}

// (e^{N w} - 1 - N (e^w - 1)) / w^2 = sum_{j>=2} (N^j - N) w^{j-2} / j! for |N w| <= 1; the
// terms after j = 19 add less than 2e-18 of the sum.
complex excess_over_square(complex w, double n) {
    complex power = n * n / 2.0;  // N^j w^{j-2} / j!
    complex plain = 0.5;          // w^{j-2} / j!
    complex sum = 0.0;
    for (int j = 2; j < 20; ++j) {
        sum += power - n * plain;
        power *= n * w / static_cast<double>(j + 1);
        plain *= w / static_cast<double>(j + 1);
    }
    return sum;
}

// S = N + 2 Re sum near a Bragg point, where z = y e^{i q d} is close to 1: with z = e^w,
//   sum_{m=1}^{N-1} (N - m) z^m = z (z^N - 1 - N (z - 1)) / (z - 1)^2,
// whose numerator and denominator both come from expm1 (and the series above once the two terms
// of the numerator would cancel), so nothing of size 1/|z - 1|^2 is subtracted.
double near_bragg(double q, double spacing, double n, double log_y) {
    const complex w{log_y, reduced_phase(q * spacing)};
    complex pairs;
    if (std::abs(n * w) > 1.0) {
        const complex zm1 = expm1(w);
        pairs = (expm1(n * w) - n * zm1) / (zm1 * zm1);
    } else {
        const complex zm1_over_w = w == 0.0 ? complex{1.0} : expm1(w) / w;
        pairs = excess_over_square(w, n) / (zm1_over_w * zm1_over_w);
    }
    return n + 2.0 * (std::exp(w) * pairs).real();
}

// The closed form subtracts terms of size 1/A^2 (A = |1 - z|^2) to leave S, which is about N^2
// near a Bragg point: it is used where A >= 1, where it is good to a few ulps, and the Bragg
// neighbourhood takes near_bragg.
constexpr double closed_form_limit = 1.0;

double interference(double q, double spacing, double n, double log_y, double y) {
    const double c = std::cos(spacing * q);
    const double a = 1.0 - 2.0 * y * c + y * y;
    if (!(a >= closed_form_limit)) return near_bragg(q, spacing, n, log_y);
    return (std::cos((n + 1.0) * q * spacing) - 2.0 * y * std::cos(n * q * spacing) +
            y * y * std::cos((n - 1.0) * q * spacing)) *
               2.0 * std::pow(y, n + 1.0) / (a * a) +
           (1.0 - y * y) * n / a - (c - 2.0 * y + c * y * y) * 2.0 * y / (a * a);
}

}  // namespace

double polycrystal(double q, double spacing, int count, double disorder, bool with_background) noexcept {
    const double n = count;
    const double log_y = log_disorder(q, spacing, disorder);
    const double y = std::exp(log_y);
    const double s = std::fabs(q) < 1e-10 ? n * n : interference(q, spacing, n, log_y, y);
    return with_background ? s : s - background(y, n);
}

double polycr_bkgr(double q, double spacing, int count, double disorder) noexcept {
    const double n = count;
    return background(std::exp(log_disorder(q, spacing, disorder)), n);
}

}  // namespace ulvane::scattering::strfac
