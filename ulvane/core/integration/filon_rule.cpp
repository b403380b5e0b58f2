#include "ulvane/core/integration/filon_rule.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ulvane/core/integration/integration_messages.h"

namespace ulvane::core::integration {

namespace {

template <filon_kernel Kernel>
double apply_kernel(double x) {
    return Kernel == filon_kernel::sine ? std::sin(x) : std::cos(x);
}

struct filon_coefficients {
    double alpha;
    double beta;
    double gamma;
};

// Filon's alpha, beta and gamma at theta = h omega; their Taylor series where the closed
// forms would cancel badly.
filon_coefficients coefficients(double theta, double s, double c) {
    const double t2 = theta * theta;
    const double t3 = t2 * theta;
    if (6.0 * std::fabs(theta) <= 1.0) {
        const double t4 = t2 * t2, t5 = t4 * theta, t6 = t3 * t3, t7 = t6 * theta, t8 = t4 * t4;
        return {2.0 * t7 / 4725.0 + (2.0 * t3 / 45.0 - 2.0 * t5 / 315.0),
                2.0 * t2 / 15.0 + 2.0 / 3.0 - 4.0 * t4 / 105.0 + 2.0 * t6 / 567.0 - 4.0 * t8 / 22275.0,
                4.0 / 3.0 - 2.0 * t2 / 15.0 + t4 / 210.0 - t6 / 11340.0};
    }
    return {((s * theta) * c + t2 - (2.0 * s) * s) / t3, ((2.0 * theta) * c * c + 2.0 * theta - (4.0 * s) * c) / t3,
            (s - theta * c) * 4.0 / t3};
}

// A rule estimate with what its samples tell of the integrand: its magnitude (the same weights
// applied to |f| without the kernel), the scale of the estimate's rounding; and its
// roughness, an estimate of the integral of |f - q|, q the interpolating parabolas of the
// rule, which bounds the rule's error at any frequency (|K| <= 1). A parabola through three
// samples h apart misses f by f'''(x) (x - x0)(x - x1)(x - x2) / 6, whose integral over the
// double panel is |f'''| h^4 / 12; the third differences of the samples, h^3 f''', give it.
struct filon_estimate {
    double value;
    double magnitude;
    double roughness;
};

// The estimate of the rule over [a, b] from the samples fx at x[i] = i h + a, h = (b - a)/(N - 1).
template <filon_kernel Kernel, std::size_t N>
filon_estimate estimate_from_samples(const double* x, const double* fx, double a, double b, double omega) {
    const double h = (b - a) / static_cast<double>(N - 1);
    const double theta = h * omega;
    const filon_coefficients k = coefficients(theta, std::sin(theta), std::cos(theta));

    double even = apply_kernel<Kernel>(omega * x[0]) * (fx[0] * 0.5);
    double size = std::fabs(fx[0]) + std::fabs(fx[N - 1]);
    for (std::size_t i = 2; i < N - 1; i += 2) {
        even += apply_kernel<Kernel>(omega * x[i]) * fx[i];
        size += 2.0 * std::fabs(fx[i]);
    }
    even += apply_kernel<Kernel>(omega * x[N - 1]) * (fx[N - 1] * 0.5);
    double odd = 0.0;
    for (std::size_t i = 1; i < N - 1; i += 2) {
        odd += apply_kernel<Kernel>(omega * x[i]) * fx[i];
        size += 4.0 * std::fabs(fx[i]);
    }
    const double end = Kernel == filon_kernel::sine
                           ? fx[0] * std::cos(omega * x[0]) - fx[N - 1] * std::cos(omega * x[N - 1])
                           : fx[N - 1] * std::sin(omega * x[N - 1]) - fx[0] * std::sin(omega * x[0]);
    double third_differences = 0.0;
    for (std::size_t i = 0; i + 3 < N; ++i)
        third_differences += std::fabs((fx[i + 3] - fx[i]) + 3.0 * (fx[i + 1] - fx[i + 2]));
    // Two third differences a double panel, and twice the Taylor estimate for safety.
    return {h * ((k.alpha * end + k.beta * even) + k.gamma * odd), std::fabs(h) / 3.0 * size,
            std::fabs(h) / 12.0 * third_differences};
}

// The rule over each of the M intervals [cuts[i], cuts[i + 1]], the samples of all of them taken
// as one block, interval after interval, each at ascending sample index; an empty interval
// (equal ends) gives 0 without samples.
template <filon_kernel Kernel, std::size_t N, std::size_t M>
std::array<filon_estimate, M> apply_filon_rules(const block_integrand_t& f, const std::array<double, M + 1>& cuts,
                                                double omega) {
    static_assert(N % 2 == 1 && N >= 3, "Filon's rule takes an odd number of samples, one double panel at least");
    std::array<double, M * N> x;
    std::array<double, M * N> fx;
    std::size_t count = 0;
    for (std::size_t r = 0; r < M; ++r) {
        const double a = cuts[r], b = cuts[r + 1];
        if (a == b) continue;
        const double h = (b - a) / static_cast<double>(N - 1);
        for (std::size_t i = 0; i < N; ++i) x[count++] = static_cast<double>(i) * h + a;
    }
    if (count > 0) f(count, x.data(), fx.data());
    std::array<filon_estimate, M> estimates;
    std::size_t first = 0;
    for (std::size_t r = 0; r < M; ++r) {
        const double a = cuts[r], b = cuts[r + 1];
        if (a == b) {
            estimates[r] = {0.0, 0.0, 0.0};
            continue;
        }
        estimates[r] = estimate_from_samples<Kernel, N>(x.data() + first, fx.data() + first, a, b, omega);
        first += N;
    }
    return estimates;
}

// The rounding in estimates over [a, b] of terms of the given magnitude: in the sums, and in
// the kernel's phases, which the rounding of the sample positions shifts by up to
// omega max(|a|, |b|) times epsilon, differently at every level.
double rounding_level(double magnitude, double a, double b, double omega) {
    constexpr double eps = 2.220446049250313e-16;
    return eps * magnitude * (50.0 + std::fabs(omega) * std::max(std::fabs(a), std::fabs(b)));
}

// The error of the finest of three estimates of one interval's integral, by the rule over the
// interval (whole), over its halves (halves) and over its quarters (quarters). Their
// differences must shrink, by half at least, before they say anything: two estimates that
// merely agree can both be far off, as when the samples are too coarse to see a feature of
// the integrand or when the kernel is too fast for them to see the integrand's behaviour at
// an end point. Shrinking differences are taken as a geometric sequence with the ratio they
// show (no faster than h^4), whose remainder bounds the error; differences at rounding level
// count as converged. Infinity when the estimates do not converge (or are not numbers).
double three_level_error(double whole, double halves, double quarters, double rounding) {
    const double d1 = std::fabs(halves - whole);
    const double d2 = std::fabs(quarters - halves);
    if (d1 <= rounding && d2 <= rounding) return rounding;
    if (!(d2 <= 0.5 * d1)) return HUGE_VAL;
    const double ratio = std::max(d2 / d1, 1.0 / 16.0);
    return std::max(d2 * ratio / (1.0 - ratio), rounding);
}

// Whether the quarters of [a, b] sample the kernel at least once a radian (h omega <= 1).
// Coarser, the three levels see the integrand only through its values and slopes at their
// sample points, and their errors, which then hang on the phases of those points, need not
// shrink from level to level: their differences bound nothing, and only the roughness can.
// An end of the range is worse: what the integrand does within 1 / omega of it, a square
// root for one, leaves the same error at every level, and the roughness, a Taylor estimate,
// misjudges a square root.
template <std::size_t N>
bool follows_kernel(double a, double b, double omega) {
    return std::fabs((b - a) * omega) <= 4.0 * static_cast<double>(N - 1);
}

// What a bisection spends and reports, shared by all its intervals.
struct bisection_state {
    bool& not_converged;
    double& error_sum;
    std::size_t budget;  // rule applications left
};

// Interval [a, b] with the estimate whole over it and left and right over its halves: accepted
// with the estimate over its quarters when the three levels converge to within the tolerance
// and the quarters follow the kernel; otherwise its halves are bisected in turn (the right one
// first) with half the tolerance and one level less depth. Where no deeper level may be
// computed (depth or budget spent) the interval is accepted on its halves and counts as not
// converged unless their difference from the whole is at rounding level and within the
// tolerance.
template <filon_kernel Kernel, std::size_t N>
double settle(const block_integrand_t& f, double a, double b, double omega, double tolerance, double whole,
              filon_estimate left, filon_estimate right, int depth, filon_range_ends ends, bisection_state& state) {
    const double m = (a + b) * 0.5;
    const double halves = right.value + left.value;
    if (depth <= 0 || state.budget < 4) {
        // Unconfirmed, the difference bounds nothing: the integrand's size does.
        const double d = halves - whole;
        const double magnitude = left.magnitude + right.magnitude;
        const double rounding = rounding_level(magnitude, a, b, omega);
        const bool passes = std::fabs(d) <= rounding && std::fabs(d) <= tolerance;
        if (!passes) state.not_converged = true;
        state.error_sum = (passes ? std::fabs(d) : std::fabs(d) + magnitude) + state.error_sum;
        return halves + d / 15.0;
    }
    state.budget -= 4;
    const double lm = (a + m) * 0.5, rm = (m + b) * 0.5;
    const auto [ll, lr, rl, rr] = apply_filon_rules<Kernel, N, 4>(f, {a, lm, m, rm, b}, omega);
    const double quarters = (ll.value + lr.value) + (rl.value + rr.value);
    const double magnitude = (ll.magnitude + lr.magnitude) + (rl.magnitude + rr.magnitude);
    double error = three_level_error(whole, halves, quarters, rounding_level(magnitude, a, b, omega));
    if (ends.lower || ends.upper) {
        // Next to an end the differences stay unscaled: a square root there converges slowly
        // enough for a chance agreement of three levels to mislead a ratio.
        error = std::max({error, std::fabs(quarters - halves), std::fabs(halves - whole) / 16.0});
        if (!follows_kernel<N>(a, b, omega)) error = HUGE_VAL;
    } else if (!follows_kernel<N>(a, b, omega)) {
        error = std::max(error, (ll.roughness + lr.roughness) + (rl.roughness + rr.roughness));
    }
    if (error <= tolerance) {
        state.error_sum = error + state.error_sum;
        return quarters + (quarters - halves) / 15.0;
    }
    const double r =
        settle<Kernel, N>(f, m, b, omega, tolerance * 0.5, right.value, rl, rr, depth - 1, {false, ends.upper}, state);
    const double l =
        settle<Kernel, N>(f, a, m, omega, tolerance * 0.5, left.value, ll, lr, depth - 1, {ends.lower, false}, state);
    return l + r;
}

}  // namespace

template <filon_kernel Kernel, std::size_t N>
double evaluate_filon_rule(const block_integrand_t& f, double a, double b, double omega) {
    return apply_filon_rules<Kernel, N, 1>(f, {a, b}, omega)[0].value;
}

template <filon_kernel Kernel, std::size_t N>
double integrate_filon_adaptive(const block_integrand_t& f, double a, double b, double omega, double tolerance,
                                double whole, int depth, bool& not_converged, double& error_sum,
                                filon_range_ends ends) {
    bisection_state state{not_converged, error_sum, filon_rule_budget<N>(a, b, omega)};
    const double m = (a + b) * 0.5;
    const auto [left, right] = apply_filon_rules<Kernel, N, 2>(f, {a, m, b}, omega);
    return settle<Kernel, N>(f, a, b, omega, tolerance, whole, left, right, depth, ends, state);
}

template <filon_kernel Kernel, std::size_t N>
double integrate_filon(const block_integrand_t& f, double a, double b, double omega, double tolerance,
                       int max_iterations, double& abserr, bool& ok, std::string& message) {
    message.clear();
    bool not_converged = false;
    abserr = 0.0;
    const double whole = evaluate_filon_rule<Kernel, N>(f, a, b, omega);
    const double result = integrate_filon_adaptive<Kernel, N>(f, a, b, omega, tolerance, whole,
                                                              std::min(max_iterations, 1000), not_converged, abserr);
    ok = !not_converged;
    if (!ok) message = messages::iterations_reached;
    return result;
}

#define ULVANE_FILON_DEFINITIONS(N, kernel, name)                                                                      \
    template double evaluate_filon_rule<kernel, N>(const block_integrand_t&, double, double, double);                  \
    template double integrate_filon_adaptive<kernel, N>(const block_integrand_t&, double, double, double, double,      \
                                                        double, int, bool&, double&, filon_range_ends);                \
    template double integrate_filon<kernel, N>(const block_integrand_t&, double, double, double, double, int, double&, \
                                               bool&, std::string&);
ULVANE_FILON_MEMBERS(ULVANE_FILON_DEFINITIONS)
#undef ULVANE_FILON_DEFINITIONS

}  // namespace ulvane::core::integration
