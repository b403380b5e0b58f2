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

template <filon_kernel Kernel, std::size_t N>
double bisect(const std::function<double(double)>& f, double a, double b, double omega, double tolerance,
              double whole, int depth, bool& not_converged, double& error_sum, std::size_t& budget) {
    const double m = (a + b) * 0.5;
    const double left = evaluate_filon_rule<Kernel, N>(f, a, m, omega);
    const double right = evaluate_filon_rule<Kernel, N>(f, m, b, omega);
    const double sum = right + left;
    const double d = sum - whole;
    const bool passes = 15.0 * tolerance >= std::fabs(d);
    if (!passes && depth > 0 && budget >= 2) {
        budget -= 2;
        const double r = bisect<Kernel, N>(f, m, b, omega, tolerance * 0.5, right, depth - 1, not_converged,
                                           error_sum, budget);
        const double l = bisect<Kernel, N>(f, a, m, omega, tolerance * 0.5, left, depth - 1, not_converged,
                                           error_sum, budget);
        return l + r;
    }
    if (!passes) not_converged = true;
    error_sum = std::fabs(d) / 15.0 + error_sum;
    return sum + d / 15.0;
}

}  // namespace

template <filon_kernel Kernel, std::size_t N>
double evaluate_filon_rule(const std::function<double(double)>& f, double a, double b, double omega) {
    static_assert(N % 2 == 1 && N >= 3, "Filon's rule takes an odd number of samples, one double panel at least");
    if (a == b) return 0.0;
    std::array<double, N> x;
    std::array<double, N> fx;
    const double h = (b - a) / static_cast<double>(N - 1);
    for (std::size_t i = 0; i < N; ++i) {
        x[i] = static_cast<double>(i) * h + a;
        fx[i] = f(x[i]);
    }
    const double theta = h * omega;
    const filon_coefficients k = coefficients(theta, std::sin(theta), std::cos(theta));

    double even = apply_kernel<Kernel>(omega * x[0]) * (fx[0] * 0.5);
    for (std::size_t i = 2; i < N - 1; i += 2) even += apply_kernel<Kernel>(omega * x[i]) * fx[i];
    even += apply_kernel<Kernel>(omega * x[N - 1]) * (fx[N - 1] * 0.5);
    double odd = 0.0;
    for (std::size_t i = 1; i < N - 1; i += 2) odd += apply_kernel<Kernel>(omega * x[i]) * fx[i];
    const double end = Kernel == filon_kernel::sine
                           ? fx[0] * std::cos(omega * x[0]) - fx[N - 1] * std::cos(omega * x[N - 1])
                           : fx[N - 1] * std::sin(omega * x[N - 1]) - fx[0] * std::sin(omega * x[0]);
    return h * ((k.alpha * end + k.beta * even) + k.gamma * odd);
}

template <filon_kernel Kernel, std::size_t N>
double integrate_filon_adaptive(const std::function<double(double)>& f, double a, double b, double omega,
                                double tolerance, double whole, int depth, bool& not_converged, double& error_sum) {
    std::size_t budget = filon_subinterval_budget;
    return bisect<Kernel, N>(f, a, b, omega, tolerance, whole, depth, not_converged, error_sum, budget);
}

template <filon_kernel Kernel, std::size_t N>
double integrate_filon(const std::function<double(double)>& f, double a, double b, double omega, double tolerance,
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

#define ULVANE_FILON_DEFINITIONS(N, kernel, name)                                                                   \
    template double evaluate_filon_rule<kernel, N>(const std::function<double(double)>&, double, double, double);  \
    template double integrate_filon_adaptive<kernel, N>(const std::function<double(double)>&, double, double,       \
                                                        double, double, double, int, bool&, double&);              \
    template double integrate_filon<kernel, N>(const std::function<double(double)>&, double, double, double, double, \
                                               int, double&, bool&, std::string&);
ULVANE_FILON_MEMBERS(ULVANE_FILON_DEFINITIONS)
#undef ULVANE_FILON_DEFINITIONS

}  // namespace ulvane::core::integration
