#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>

#include "ulvane/core/integration/block_integrand.h"
#include "ulvane/core/integration/gk_storage.h"

namespace ulvane::core::integration {

// Turns the raw difference of the Kronrod and Gauss estimates into an error estimate, with
// the integrand's size (resabs) and variation (resasc) on the interval; never negative.
double rescale_gk_error(double err, double resabs, double resasc);

// The abscissae of the Gauss-Kronrod rule Rule (a gk_storage<N>) on [a, b], in the order of its
// samples: the centre, the Gauss pairs from the outermost inward, then the Kronrod-only pairs,
// the left point of each pair first.
template <class Rule>
void gk_abscissae(double a, double b, double* x) {
    constexpr std::size_t n = Rule::xgk.size();
    const double c = (a + b) * 0.5;
    const double h = (b - a) * 0.5;
    x[0] = c;
    std::size_t i = 1;
    const auto pair = [&](std::size_t p) {
        const double d = h * Rule::xgk[p];
        x[i++] = c - d;
        x[i++] = c + d;
    };
    for (std::size_t j = 0; j < (n - 1) / 2; ++j) pair(2 * j + 1);
    for (std::size_t j = 0; j < n / 2; ++j) pair(2 * j);
}

// The rule's estimate over [a, b] from the samples y at those abscissae: the Kronrod estimate,
// with the error estimate, the rule's integral of |f| (resabs) and of |f - mean| (resasc).
template <class Rule>
double gk_estimate(double a, double b, const double* y, double& abserr, double& resabs, double& resasc) {
    constexpr std::size_t n = Rule::xgk.size();
    const double h = (b - a) * 0.5;
    const double abs_h = std::fabs(h);

    const double fc = y[0];
    double resk = fc * Rule::wgk[n - 1];
    double resg = n % 2 == 0 ? fc * Rule::wg[n / 2 - 1] : 0.0;
    resabs = std::fabs(resk);

    std::array<double, n - 1> fv1;
    std::array<double, n - 1> fv2;
    std::size_t i = 1;
    const auto pair = [&](std::size_t p) {
        const double f1 = y[i++];
        const double f2 = y[i++];
        fv1[p] = f1;
        fv2[p] = f2;
        resk += Rule::wgk[p] * (f1 + f2);
        resabs += Rule::wgk[p] * (std::fabs(f1) + std::fabs(f2));
        return f1 + f2;
    };
    for (std::size_t j = 0; j < (n - 1) / 2; ++j) resg += Rule::wg[j] * pair(2 * j + 1);
    for (std::size_t j = 0; j < n / 2; ++j) pair(2 * j);

    const double mean = resk * 0.5;
    resasc = Rule::wgk[n - 1] * std::fabs(fc - mean);
    for (std::size_t p = 0; p < n - 1; ++p) {
        resasc += Rule::wgk[p] * (std::fabs(fv1[p] - mean) + std::fabs(fv2[p] - mean));
    }

    const double result = resk * h;
    resabs *= abs_h;
    resasc *= abs_h;
    abserr = rescale_gk_error(resk * h - resg * h, resabs, resasc);
    return result;
}

// One application of the Gauss-Kronrod rule Rule to f on [a, b]. Returns the Kronrod estimate
// and writes the error estimate, the rule's integral of |f| (resabs) and of |f - mean| (resasc).
// f is sampled at the Rule::points abscissae of gk_abscissae, in that order: a block integrand
// all at once.
template <class Rule, class F>
double apply_gk_rule(const F& f, double a, double b, double& abserr, double& resabs, double& resasc) {
    std::array<double, Rule::points> x;
    std::array<double, Rule::points> y;
    gk_abscissae<Rule>(a, b, x.data());
    sample_integrand(f, Rule::points, x.data(), y.data());
    return gk_estimate<Rule>(a, b, y.data(), abserr, resabs, resasc);
}

// The estimates of one interval's halves with the rule.
struct gk_halves_t {
    double area1 = 0.0, error1 = 0.0, resasc1 = 0.0;
    double area2 = 0.0, error2 = 0.0, resasc2 = 0.0;
};

// The rule on [a, mid] and on [mid, b], f sampled at the abscissae of both, the left half's
// first: a block integrand all at once.
template <class Rule, class F>
gk_halves_t apply_gk_rule_to_halves(const F& f, double a, double mid, double b) {
    constexpr std::size_t points = Rule::points;
    std::array<double, 2 * points> x;
    std::array<double, 2 * points> y;
    gk_abscissae<Rule>(a, mid, x.data());
    gk_abscissae<Rule>(mid, b, x.data() + points);
    sample_integrand(f, 2 * points, x.data(), y.data());
    gk_halves_t s;
    double resabs = 0.0;
    s.area1 = gk_estimate<Rule>(a, mid, y.data(), s.error1, resabs, s.resasc1);
    s.area2 = gk_estimate<Rule>(mid, b, y.data() + points, s.error2, resabs, s.resasc2);
    return s;
}

#define ULVANE_GK_RULE_DECLARATION(N)                                                                                  \
    extern template double apply_gk_rule<gk_storage<N>>(const std::function<double(double)>&, double, double, double&, \
                                                        double&, double&);                                             \
    extern template double apply_gk_rule<gk_storage<N>>(const block_integrand_t&, double, double, double&, double&,    \
                                                        double&);
ULVANE_GK_RULES(ULVANE_GK_RULE_DECLARATION)
#undef ULVANE_GK_RULE_DECLARATION

}  // namespace ulvane::core::integration
