/*
 * Computes reference values of P(a, x) and Q(a, x) for a > 0 and x >= 0. The entry function picks
 * one expansion by comparing x with a + 1, and both expansions scale their result by the same
 * prefactor.
 */
#pragma once

#include <cmath>

namespace incomplete_gamma_reference {

// The regularised incomplete gamma functions in long double: the power series of P below
// x = a + 1, the Lentz continued fraction of Q above.
struct incomplete_gamma {
    long double p, q;
};

// x^a e^-x / gamma(a), summed as logarithms so that large powers cancel before the exponential.
inline long double gamma_prefactor(long double a, long double x) {
    return std::exp(-x + a * std::log(x) - std::lgamma(a));
}

inline long double gamma_series(long double a, long double x) {
    long double ap = a, term = 1.0L / a, sum = term;
    // Below x = a + 1 the ratio x / ap stays under 1, so the terms shrink.
    for (int n = 0; n < 100000 && std::fabs(term) > std::fabs(sum) * 1e-21L; ++n) {
        ap += 1.0L;
        term *= x / ap;
        sum += term;
    }
    return sum * gamma_prefactor(a, x);
}

inline long double gamma_fraction(long double a, long double x) {
    constexpr long double tiny = 1e-4000L;
    long double b = x + 1.0L - a, c = 1.0L / tiny, d = 1.0L / b, h = d;
    for (int i = 1; i < 100000; ++i) {
        const long double an = -i * (i - a);
        b += 2.0L;
        d = an * d + b;
        // Keeps the reciprocal below finite.
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0L / d;
        h *= d * c;
        if (std::fabs(d * c - 1.0L) < 1e-21L) break;
    }
    return h * gamma_prefactor(a, x);
}

inline incomplete_gamma reference_gamma(long double a, long double x) {
    if (x == 0.0L) return {0.0L, 1.0L};
    if (x < a + 1.0L) {
        const long double p = gamma_series(a, x);
        // The complement, since P + Q = 1.
        return {p, 1.0L - p};
    }
    const long double q = gamma_fraction(a, x);
    return {1.0L - q, q};
}

}  // namespace incomplete_gamma_reference
