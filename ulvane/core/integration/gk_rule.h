#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>

#include "ulvane/core/integration/gk_storage.h"

namespace ulvane::core::integration {

// Turns the raw difference of the Kronrod and Gauss estimates into an error estimate, with
// the integrand's size (resabs) and variation (resasc) on the interval; never negative.
double rescale_gk_error(double err, double resabs, double resasc);

// One application of the Gauss-Kronrod rule Rule (a gk_storage<N>) to f on [a, b]. Returns
// the Kronrod estimate and writes the error estimate, the rule's integral of |f| (resabs)
// and of |f - mean| (resasc). f is called N times: the centre, the Gauss pairs from the
// outermost inward, then the Kronrod-only pairs, the left point of each pair first.
template <class Rule, class F>
double apply_gk_rule(const F& f, double a, double b, double& abserr, double& resabs, double& resasc) {
    constexpr std::size_t n = Rule::xgk.size();
    const double c = (a + b) * 0.5;
    const double h = (b - a) * 0.5;
    const double abs_h = std::fabs(h);

    const double fc = f(c);
    double resk = fc * Rule::wgk[n - 1];
    double resg = n % 2 == 0 ? fc * Rule::wg[n / 2 - 1] : 0.0;
    resabs = std::fabs(resk);

    std::array<double, n - 1> fv1;
    std::array<double, n - 1> fv2;
    const auto pair = [&](std::size_t p) {
        const double x = h * Rule::xgk[p];
        const double f1 = f(c - x);
        const double f2 = f(c + x);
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

#define ULVANE_GK_RULE_DECLARATION(N) \
    extern template double apply_gk_rule<gk_storage<N>>(const std::function<double(double)>&, double, double, \
                                                        double&, double&, double&);
ULVANE_GK_RULES(ULVANE_GK_RULE_DECLARATION)
#undef ULVANE_GK_RULE_DECLARATION

}  // namespace ulvane::core::integration
