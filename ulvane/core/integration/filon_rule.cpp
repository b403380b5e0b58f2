#include "ulvane/core/integration/filon_rule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ulvane/core/integration/integration_messages.h"

namespace ulvane::core::integration {

namespace {

constexpr double epsilon = std::numeric_limits<double>::epsilon();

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

// A rule estimate with what its samples tell of the integrand:
// - magnitude: Simpson's weights applied to |f|, the integral of |f|;
// - terms: the rule's own weights applied to |f|, the scale of its rounding, far below the
//   magnitude where the kernel turns many times a panel;
// - roughness: an estimate of the integral of |e|, e = f - q, q the rule's interpolating
//   parabolas. A parabola through three samples h apart misses f by f'''(x) (x - x0)(x - x1)
//   (x - x2) / 6, whose integral over the double panel is |f'''| h^4 / 12; the samples' third
//   differences, h^3 f''', give it;
// - bound: what that bounds the rule's error, the integral of e K, by: the roughness itself
//   (|K| <= 1), and where the kernel turns fast less. Integrated by parts twice over a double
//   panel, at whose ends e vanishes, e K leaves at most (|e'(x0)| + |e'(x2)| + the integral of
//   |e''|) / omega^2, by the same Taylor term (5/3) h^2 |f'''| / omega^2: the roughness times
//   10 / theta^2;
// - the third differences at either end, which shrink as h^3 where f is smooth up to the end;
// - quartic_gap: where it is known (add_quartic_gaps; 0 elsewhere), the estimate of the quartics
//   through pairs of double panels minus the rule's, both with the kernel integrated exactly:
//   the rule's error, with its sign, as its own samples show it.
struct filon_estimate {
    double value = 0.0;
    double magnitude = 0.0;
    double terms = 0.0;
    double roughness = 0.0;
    double bound = 0.0;
    double lower_third = 0.0;
    double upper_third = 0.0;
    double quartic_gap = 0.0;
};

// The estimate of the rule over [a, b] from the samples fx at x[i] = i h + a, h = (b - a)/(N - 1);
// kx receives the kernel there.
template <filon_kernel Kernel, std::size_t N>
filon_estimate estimate_from_samples(const double* x, const double* fx, double* kx, double a, double b, double omega) {
    const double h = (b - a) / static_cast<double>(N - 1);
    const double theta = h * omega;
    const filon_coefficients k = coefficients(theta, std::sin(theta), std::cos(theta));

    // The kernel and its partner at the ends, then the kernel between them.
    const double first = omega * x[0], last = omega * x[N - 1];
    kx[0] = apply_kernel<Kernel>(first);
    kx[N - 1] = apply_kernel<Kernel>(last);
    const double end = Kernel == filon_kernel::sine ? fx[0] * std::cos(first) - fx[N - 1] * std::cos(last)
                                                    : fx[N - 1] * std::sin(last) - fx[0] * std::sin(first);
    for (std::size_t i = 1; i < N - 1; ++i) kx[i] = apply_kernel<Kernel>(omega * x[i]);
    double even = kx[0] * (fx[0] * 0.5);
    double even_size = 0.5 * (std::fabs(fx[0]) + std::fabs(fx[N - 1]));
    for (std::size_t i = 2; i < N - 1; i += 2) {
        even += kx[i] * fx[i];
        even_size += std::fabs(fx[i]);
    }
    even += kx[N - 1] * (fx[N - 1] * 0.5);
    double odd = 0.0, odd_size = 0.0;
    for (std::size_t i = 1; i < N - 1; i += 2) {
        odd += kx[i] * fx[i];
        odd_size += std::fabs(fx[i]);
    }
    const auto third_difference = [fx](std::size_t i) {
        return std::fabs((fx[i + 3] - fx[i]) + 3.0 * (fx[i + 1] - fx[i + 2]));
    };
    double third_differences = 0.0;
    for (std::size_t i = 0; i + 3 < N; ++i) third_differences += third_difference(i);
    const double width = std::fabs(h);
    const double end_size = std::fabs(fx[0]) + std::fabs(fx[N - 1]);
    // Two third differences a double panel, and twice the Taylor estimate for safety.
    const double roughness = width / 12.0 * third_differences;
    return {h * ((k.alpha * end + k.beta * even) + k.gamma * odd),
            width / 3.0 * (2.0 * even_size + 4.0 * odd_size),
            width * ((std::fabs(k.alpha) * end_size + std::fabs(k.beta) * even_size) + std::fabs(k.gamma) * odd_size),
            roughness,
            roughness * std::min(1.0, 10.0 / (theta * theta)),
            third_difference(0),
            third_difference(N - 4)};
}

// The integrals over [-1, 1] of (u^3 - u) sin(theta u) / (2 sin theta) and of (u^4 - u^2)
// cos(theta u): against the kernel, the weights of the cubic and the quartic term of an
// interpolant over a double panel (theta = h omega). By their Taylor series, whose nine terms
// are good to rounding for |theta| <= 1: the coefficients of theta^(2k) are the integral of
// (u^3 - u) u^(2k + 1), which is that of (u^4 - u^2) u^(2k), over (-1)^k (2k + 1)! and (2k)!.
struct quartic_weights {
    double cubic;
    double quartic;
};
constexpr std::size_t quartic_terms = 9;
constexpr auto quartic_series = [] {
    std::array<std::array<double, quartic_terms>, 2> series{};
    double odd_factorial = 1.0, even_factorial = 1.0, sign = 1.0;
    for (std::size_t k = 0; k < quartic_terms; ++k) {
        const double j = static_cast<double>(2 * k);
        const double moment = -4.0 / ((j + 3.0) * (j + 5.0));
        series[0][k] = sign * moment / odd_factorial;
        series[1][k] = sign * moment / even_factorial;
        sign = -sign;
        odd_factorial *= (j + 2.0) * (j + 3.0);
        even_factorial *= (j + 1.0) * (j + 2.0);
    }
    return series;
}();
quartic_weights quartic_weights_at(double theta) {
    const double t2 = theta * theta;
    double cubic = 0.0, quartic = 0.0;
    for (std::size_t k = quartic_terms; k-- > 0;) {
        cubic = cubic * t2 + quartic_series[0][k];
        quartic = quartic * t2 + quartic_series[1][k];
    }
    const double sinc = theta == 0.0 ? 1.0 : std::sin(theta) / theta;
    return {cubic / (2.0 * sinc), quartic};
}

// Sets the quartic gaps of M adjacent intervals of N samples each and of equal length, fx the
// samples of all of them interval after interval and kx the kernel there, where the kernel turns
// at most a radian a sample. Over the double panels [c - h, c + h] of each pair, the pairs
// running on across the cuts (the last sample of an interval is the first of the next), the
// quartic through the pair's five samples leaves the rule's parabola by p3 (t^3 - h^2 t) + p4
// (t^4 - h^2 t^2), t = x - c, whose integral against the kernel is h (p3 h^3 (K(c + h) - K(c -
// h)) cubic + p4 h^4 K(c) quartic), for sine and cosine alike. The pairs' stencils, symmetric
// about the pair's middle, make the gap good to an order beyond the rule's, so that it shows the
// rule's error even where the panels' errors cancel all but a little of one another.
template <std::size_t N, std::size_t M>
void add_quartic_gaps(const double* fx, const double* kx, const std::array<double, M + 1>& cuts, double omega,
                      std::array<filon_estimate, M>& estimates) {
    static_assert(M * (N - 1) % 4 == 0, "the double panels make whole pairs");
    constexpr std::size_t joined = M * (N - 1) + 1;
    if (!(std::fabs((cuts[M] - cuts[0]) * omega) <= static_cast<double>(joined - 1))) return;
    const double h = (cuts[M] - cuts[0]) / static_cast<double>(joined - 1);
    const quartic_weights w = quartic_weights_at(h * omega);
    std::array<double, joined> f, k;
    for (std::size_t r = 0; r < M; ++r) {
        std::copy_n(fx + r * N, N, f.begin() + r * (N - 1));
        std::copy_n(kx + r * N, N, k.begin() + r * (N - 1));
    }
    // The panel centred on sample c, whose cubic coefficient is p3 h^3 = cubic.
    const auto add_panel = [&](std::size_t c, double cubic, double quartic) {
        estimates[c / (N - 1)].quartic_gap +=
            h * ((k[c + 1] - k[c - 1]) * w.cubic * cubic + k[c] * w.quartic * quartic);
    };
    for (std::size_t s = 0; s + 1 < joined; s += 4) {
        const double third = (f[s + 3] - f[s]) + 3.0 * (f[s + 1] - f[s + 2]);
        const double fourth = (f[s + 4] + f[s]) - 4.0 * (f[s + 1] + f[s + 3]) + 6.0 * f[s + 2];
        add_panel(s + 1, (third - 0.5 * fourth) / 6.0, fourth / 24.0);
        add_panel(s + 3, (third + 1.5 * fourth) / 6.0, fourth / 24.0);
    }
}

// The rule over each of the M intervals [cuts[i], cuts[i + 1]], the samples of all of them taken
// as one block, interval after interval, each at ascending sample index; an empty interval
// (equal ends) gives 0 without samples. The four quarters of an interval, none empty, carry their
// quartic gaps.
template <filon_kernel Kernel, std::size_t N, std::size_t M>
std::array<filon_estimate, M> apply_filon_rules(const block_integrand_t& f, const std::array<double, M + 1>& cuts,
                                                double omega) {
    static_assert(N % 2 == 1 && N >= 3, "Filon's rule takes an odd number of samples, one double panel at least");
    std::array<double, M * N> x;
    std::array<double, M * N> fx;
    std::array<double, M * N> kx;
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
            estimates[r] = {};
            continue;
        }
        estimates[r] =
            estimate_from_samples<Kernel, N>(x.data() + first, fx.data() + first, kx.data() + first, a, b, omega);
        first += N;
    }
    if constexpr (M == 4) {
        if (count == M * N) add_quartic_gaps<N, M>(fx.data(), kx.data(), cuts, omega, estimates);
    }
    return estimates;
}

// The rounding in estimates over [a, b] whose terms add up to the given size in absolute value:
// in the sums, and in the kernel's phases, which the rounding of the sample positions shifts by
// up to omega max(|a|, |b|) times epsilon, differently at every level.
double rounding_level(double terms, double a, double b, double omega) {
    return epsilon * terms * (50.0 + std::fabs(omega) * std::max(std::fabs(a), std::fabs(b)));
}

// The error of the finest of three estimates of one interval's integral, by the rule over the
// interval (whole), over its halves (halves) and over its quarters (quarters). Their
// differences must shrink, by half at least, before they say anything: two estimates that
// merely agree can both be far off, as when the samples are too coarse to see a feature of
// the integrand or when the kernel is too fast for them to see the integrand's behaviour at
// an end point. Shrinking differences are taken as a geometric sequence with the ratio they
// show, whose remainder bounds the error; differences at rounding level count as converged.
// Differences that shrink faster than the rule's h^4 show only that the whole is still far from
// the rule's h^4, not that the halves are near it: where the kernel turns about a radian a
// sample, the rule's error can pass through zero as h shrinks and leave the halves as far off
// as the quarters, or nearly, so that the two agree by chance. The error that h^4 gives is then
// taken only as far as the quarters' own samples confirm it: seen, their quartic gap less the
// correction, is the error of the corrected quarters as those samples show it. Infinity when
// the estimates do not converge (or are not numbers).
double three_level_error(double whole, double halves, double quarters, double rounding, double seen) {
    const double d1 = std::fabs(halves - whole);
    const double d2 = std::fabs(quarters - halves);
    if (d1 <= rounding && d2 <= rounding) return rounding;
    if (!(d2 <= 0.5 * d1)) return HUGE_VAL;
    if (16.0 * d2 < d1) return std::max({d2 / 15.0, seen, rounding});
    const double ratio = d2 / d1;
    return std::max(d2 * ratio / (1.0 - ratio), rounding);
}

// Whether the quarters of [a, b] sample the kernel at least once a radian (h omega <= 1).
// Coarser, the three levels see the integrand only through its values and slopes at their
// sample points, and their errors, which then hang on the phases of those points, need not
// shrink from level to level: their differences bound nothing, and only the bound from the samples can.
template <std::size_t N>
bool follows_kernel(double a, double b, double omega) {
    return std::fabs((b - a) * omega) <= 4.0 * static_cast<double>(N - 1);
}

// Whether a measure of the integrand's third derivative taken at half the spacing (finer) shows
// the h^3 of a smooth integrand against the one before it (coarser), within a factor of two, or
// is at the rounding level of samples of the given size.
bool shrinks_as_smooth(double finer, double coarser, double size) {
    return finer <= 0.25 * coarser || finer <= 64.0 * epsilon * size;
}

// One level's estimate from the estimates over two adjacent intervals.
filon_estimate join(const filon_estimate& l, const filon_estimate& r) {
    return {l.value + r.value, l.magnitude + r.magnitude,
            l.terms + r.terms, l.roughness + r.roughness,
            l.bound + r.bound, l.lower_third,
            r.upper_third,     l.quartic_gap + r.quartic_gap};
}

// Whether a level at half the spacing of another (finer, coarser) shows the integrand smooth up
// to the ends of the range that its interval holds: the third differences at each such end
// shrink as h^3. What the integrand does within 1 / omega of an end, a square root for one,
// leaves the same error at every level of a kernel faster than the samples, and shrinks the
// differences between levels too slowly for a ratio of them to be trusted.
bool smooth_at_ends(const filon_estimate& coarser, const filon_estimate& finer, filon_range_ends ends, double width) {
    const double mean_size = finer.magnitude / width;
    return (!ends.lower || shrinks_as_smooth(finer.lower_third, coarser.lower_third, mean_size)) &&
           (!ends.upper || shrinks_as_smooth(finer.upper_third, coarser.upper_third, mean_size));
}

// The error of the finer of two levels, both coarser than the kernel, corrected by correction:
// its bound, from a Taylor estimate, and the correction, provided the levels show the bound to
// be trusted (their roughness shrinks as a smooth integrand's, and they differ by no more than
// their bounds allow); infinity otherwise.
double coarse_error(const filon_estimate& coarser, const filon_estimate& finer, double correction, double rounding) {
    const bool resolved = shrinks_as_smooth(finer.roughness, coarser.roughness, finer.magnitude) &&
                          std::fabs(finer.value - coarser.value) <= (coarser.bound + finer.bound) + rounding;
    return resolved ? finer.bound + std::fabs(correction) + rounding : HUGE_VAL;
}

// The error of the quarters' estimate of [a, b], corrected by correction; infinity where the
// levels do not confirm it. Where the quarters follow the kernel it comes from the three
// levels, taken unscaled where the integrand is not seen smooth up to an end of the range (a
// chance agreement of three levels would mislead a ratio there); where they are coarser, it is
// the quarters' coarse error, and only where the integrand is seen smooth up to the ends.
template <std::size_t N>
double error_of_levels(const filon_estimate& whole, const filon_estimate& halves, const filon_estimate& quarters,
                       double a, double b, double omega, filon_range_ends ends, double correction) {
    const double rounding = rounding_level(quarters.terms, a, b, omega);
    const double width = std::fabs(b - a);
    const bool smooth_ends =
        smooth_at_ends(whole, halves, ends, width) && smooth_at_ends(halves, quarters, ends, width);
    if (follows_kernel<N>(a, b, omega)) {
        const double seen = std::fabs(quarters.quartic_gap - correction);
        const double error = three_level_error(whole.value, halves.value, quarters.value, rounding, seen);
        if (smooth_ends) return error;
        return std::max(
            {error, std::fabs(quarters.value - halves.value), std::fabs(halves.value - whole.value) / 16.0});
    }
    return smooth_ends ? coarse_error(halves, quarters, correction, rounding) : HUGE_VAL;
}

// What a bisection spends and reports, shared by all its intervals.
struct bisection_state {
    bool& not_converged;
    double& error_sum;
    std::size_t budget;  // rule applications left
};

// Interval [a, b] with the estimate whole over it and left and right over its halves. Where
// the halves are coarser than the kernel, the interval is accepted on whole and halves alone,
// with the halves' estimate corrected by a fifteenth of its difference from the whole's, when
// their coarse error is within the tolerance. Otherwise it is accepted with the estimate over
// its quarters, corrected alike, when the error the three levels give is within the tolerance;
// otherwise its halves are bisected in turn (the right one first) with half the tolerance and
// one level less depth. Where no deeper level may be computed (depth or budget spent) the
// interval is accepted on its halves and counts as not converged unless their difference from
// the whole is at rounding level and within the tolerance.
template <filon_kernel Kernel, std::size_t N>
double settle(const block_integrand_t& f, double a, double b, double omega, double tolerance,
              const filon_estimate& whole, const filon_estimate& left, const filon_estimate& right, int depth,
              filon_range_ends ends, bisection_state& state) {
    const filon_estimate halves = join(left, right);
    const double d = halves.value - whole.value;
    if (depth <= 0 || state.budget < 4) {
        // Unconfirmed, the difference bounds nothing: the integrand's size does.
        const bool passes = std::fabs(d) <= rounding_level(halves.terms, a, b, omega) && std::fabs(d) <= tolerance;
        if (!passes) state.not_converged = true;
        state.error_sum = (passes ? std::fabs(d) : std::fabs(d) + halves.magnitude) + state.error_sum;
        return halves.value + d / 15.0;
    }
    // Halves coarser than the kernel are quarters of an interval twice as long.
    if (!follows_kernel<N>(a, b, 2.0 * omega) && smooth_at_ends(whole, halves, ends, std::fabs(b - a))) {
        const double error = coarse_error(whole, halves, d / 15.0, rounding_level(halves.terms, a, b, omega));
        if (error <= tolerance) {
            state.error_sum = error + state.error_sum;
            return halves.value + d / 15.0;
        }
    }
    state.budget -= 4;
    const double m = (a + b) * 0.5, lm = (a + m) * 0.5, rm = (m + b) * 0.5;
    const auto q = apply_filon_rules<Kernel, N, 4>(f, {a, lm, m, rm, b}, omega);
    const filon_estimate quarters = join(join(q[0], q[1]), join(q[2], q[3]));
    const double correction = (quarters.value - halves.value) / 15.0;
    const double error = error_of_levels<N>(whole, halves, quarters, a, b, omega, ends, correction);
    if (error <= tolerance) {
        state.error_sum = error + state.error_sum;
        return quarters.value + correction;
    }
    const double r =
        settle<Kernel, N>(f, m, b, omega, tolerance * 0.5, right, q[2], q[3], depth - 1, {false, ends.upper}, state);
    const double l =
        settle<Kernel, N>(f, a, m, omega, tolerance * 0.5, left, q[0], q[1], depth - 1, {ends.lower, false}, state);
    return l + r;
}

// The bisection of [a, b] below the estimate whole over it.
template <filon_kernel Kernel, std::size_t N>
double bisect(const block_integrand_t& f, double a, double b, double omega, double tolerance,
              const filon_estimate& whole, int depth, bool& not_converged, double& error_sum, filon_range_ends ends) {
    bisection_state state{not_converged, error_sum, filon_rule_budget<N>(a, b, omega)};
    const double m = (a + b) * 0.5;
    const auto [left, right] = apply_filon_rules<Kernel, N, 2>(f, {a, m, b}, omega);
    return settle<Kernel, N>(f, a, b, omega, tolerance, whole, left, right, depth, ends, state);
}

}  // namespace

template <filon_kernel Kernel, std::size_t N>
double evaluate_filon_rule(const block_integrand_t& f, double a, double b, double omega) {
    return apply_filon_rules<Kernel, N, 1>(f, {a, b}, omega)[0].value;
}

template <filon_kernel Kernel, std::size_t N>
double integrate_filon_interval(const block_integrand_t& f, double a, double b, double omega, double tolerance,
                                int depth, bool& not_converged, double& error_sum, filon_range_ends ends) {
    const filon_estimate whole = apply_filon_rules<Kernel, N, 1>(f, {a, b}, omega)[0];
    return bisect<Kernel, N>(f, a, b, omega, tolerance, whole, depth, not_converged, error_sum, ends);
}

template <filon_kernel Kernel, std::size_t N>
double integrate_filon(const block_integrand_t& f, double a, double b, double omega, double tolerance,
                       int max_iterations, double& abserr, bool& ok, std::string& message) {
    message.clear();
    bool not_converged = false;
    abserr = 0.0;
    const double result = integrate_filon_interval<Kernel, N>(f, a, b, omega, tolerance, std::min(max_iterations, 1000),
                                                              not_converged, abserr);
    ok = !not_converged;
    if (!ok) message = messages::iterations_reached;
    return result;
}

#define ULVANE_FILON_DEFINITIONS(N, kernel, name)                                                                      \
    template double evaluate_filon_rule<kernel, N>(const block_integrand_t&, double, double, double);                  \
    template double integrate_filon_interval<kernel, N>(const block_integrand_t&, double, double, double, double, int, \
                                                        bool&, double&, filon_range_ends);                             \
    template double integrate_filon<kernel, N>(const block_integrand_t&, double, double, double, double, int, double&, \
                                               bool&, std::string&);
ULVANE_FILON_MEMBERS(ULVANE_FILON_DEFINITIONS)
#undef ULVANE_FILON_DEFINITIONS

}  // namespace ulvane::core::integration
