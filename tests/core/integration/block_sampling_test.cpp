// The integral, weighted-integral, convolution and Filon nodes sample their integrands a rule
// application (both halves of a bisected interval, the quarters of a Filon bisection) at a time,
// as one block: the abscissae of the driver on a point integrand in the same order, and where
// the integrand's block values are its point values bit for bit, the same integral, error and
// status bit for bit as the driver on the point integrand or the kind over a parameter (which
// samples a point at a time).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/integration/convol_fixture.h"
#include "core/integration/filon_fixture.h"
#include "core/integration/integral_fixture.h"
#include "core/integration/wint_fixture.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/integration/filon_h.h"
#include "ulvane/core/integration/filon_rule.h"
#include "ulvane/core/integration/integrate_agk.h"
#include "ulvane/core/integration/integrate_filon_fourier.h"
#include "ulvane/core/integration/weighted_integral_h.h"

namespace {

using namespace integral_fixture;

// What a node asks of its integrand: every abscissa in order, and the size of each request.
struct log_t {
    std::vector<double> abscissae;
    // 1 for a point evaluation.
    std::vector<std::size_t> requests;

    void clear() {
        abscissae.clear();
        requests.clear();
    }
};

// The value of its one variable, logging every request into a log that all copies share.
class logging_leaf_h final : public fn::abc_functor_h<R> {
public:
    logging_leaf_h(variable_t t, std::shared_ptr<log_t> log)
        : fn::abc_functor_h<R>(std::vector<variable_t>{std::move(t)}), m_log(std::move(log)) {}

    logging_leaf_h* clone() const override { return new logging_leaf_h(*this); }
    double evaluate() override {
        const double t = this->variable_list().front().value();
        m_log->abscissae.push_back(t);
        m_log->requests.push_back(1);
        return t;
    }
    void evaluate_block(const fn::evaluation_block& block, double* out) override {
        const double* column = block.column_of(this->variable_list().front());
        ASSERT_NE(column, nullptr) << "the block does not carry the quantity of integration";
        m_log->abscissae.insert(m_log->abscissae.end(), column, column + block.size);
        m_log->requests.push_back(block.size);
        std::copy_n(column, block.size, out);
    }

private:
    std::shared_ptr<log_t> m_log;
};

// The requests of an adaptive Gauss-Kronrod pass with a rule of `points`: one rule application
// over the whole interval, then both halves of each bisected interval together.
void expect_rule_blocks(const log_t& log, std::size_t points) {
    ASSERT_FALSE(log.requests.empty());
    EXPECT_EQ(log.requests.front(), points);
    for (std::size_t k = 1; k < log.requests.size(); ++k) EXPECT_EQ(log.requests[k], 2 * points) << "request " << k;
}

// 1/((t - 0.3)^2 + 1e-3): a peak that takes several bisections, in arithmetic only, so that its
// block values are its point values bit for bit; its two readings of t are given.
R peak(const R& first, const R& second) {
    return constant(1.0) / ((first + constant(-0.3)) * (second + constant(-0.3)) + constant(1e-3));
}
double peak(double t) { return 1.0 / ((t + -0.3) * (t + -0.3) + 1e-3); }

struct reference_t {
    double value = 0.0, abserr = 0.0;
    bool ok = false;
    std::string message;
    std::vector<double> abscissae;
};

// The driver on a point integrand over [0, 1], epsrel 1e-10, logging its abscissae.
template <std::size_t N>
reference_t point_reference(const std::function<double(double)>& f) {
    reference_t r;
    in::integration_workspace_t<1000> workspace;
    const std::function<double(double)> logged = [&](double t) { return r.abscissae.push_back(t), f(t); };
    r.value =
        in::integrate_agk<in::gk_storage<N>>(logged, 0.0, 1.0, 0.0, 1e-10, 200, workspace, r.abserr, r.ok, r.message);
    return r;
}

TEST(block_sampling, a_real_integrand_gives_the_point_integral_bit_for_bit_with_every_rule) {
    for_each_rule([]<std::size_t N>() {
        const variable_t t("t");
        const auto log = std::make_shared<log_t>();
        R f = integral<in::agk_f_v_limp_h<N>>(peak(node<logging_leaf_h>(t, log), identity(t)), t,
                                              P::make_from_value(0.0), P::make_from_value(1.0), tolerances(0.0, 1e-10));
        const double value = f.getp()->evaluate();
        const reference_t r = point_reference<N>([](double x) { return peak(x); });
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_GT(r.abscissae.size(), 3 * N) << "the reference took no bisection";
        EXPECT_EQ(value, r.value) << "rule " << N;
        EXPECT_EQ(status(f).abserr(), r.abserr) << "rule " << N;
        EXPECT_TRUE(status(f).ok()) << "rule " << N;
        EXPECT_EQ(log->abscissae, r.abscissae) << "rule " << N;
        expect_rule_blocks(*log, N);
        EXPECT_EQ(dynamic_cast<const in::agk_f_v_limp_h<N>&>(*f.getp()).quantity().value(), r.abscissae.back());
    });
}

// (3 + 4i) times the peak, part by part: each pass samples as the real node does, and the parts
// are those of the point passes over 3 and 4 times the peak.
TEST(block_sampling, a_complex_integrand_gives_the_point_parts_bit_for_bit) {
    const variable_t t("t");
    const auto log = std::make_shared<log_t>();
    C f = integral<in::agk_cf_v_limp_h>(constant(complex(3.0, 4.0)) * peak(node<logging_leaf_h>(t, log), identity(t)),
                                        t, P::make_from_value(0.0), P::make_from_value(1.0), tolerances(0.0, 1e-10));
    const complex value = f.getp()->evaluate();
    const reference_t re = point_reference<15>([](double x) { return 3.0 * peak(x); });
    const reference_t im = point_reference<15>([](double x) { return 4.0 * peak(x); });
    EXPECT_EQ(value.real(), re.value);
    EXPECT_EQ(value.imag(), im.value);
    EXPECT_TRUE(status(f).ok()) << status(f).message();
    std::vector<double> both = re.abscissae;
    both.insert(both.end(), im.abscissae.begin(), im.abscissae.end());
    EXPECT_EQ(log->abscissae, both);
}

// exp(-x t^2) goes through the vector exponential, within an ulp of the point one: the integral
// within the rounding of its sums, the abscissae unchanged.
TEST(block_sampling, a_transcendental_integrand_stays_within_rounding_of_the_point_integral) {
    for (const double x : {0.0, 1e-300, 0.1, 1.0, 7.5, 40.0, 1e4}) {
        const variable_t t("t"), xv("x");
        xv.set_value(x);
        const auto log = std::make_shared<log_t>();
        R integrand = exp(constant(-1.0) * identity(xv) * node<logging_leaf_h>(t, log) * identity(t));
        R f = integral<in::agk_f_v_limp_h<21>>(integrand, t, P::make_from_value(0.0), P::make_from_value(1.0),
                                               tolerances(0.0, 1e-10));
        const double value = f.getp()->evaluate_with({x});
        const reference_t r = point_reference<21>([x](double s) { return std::exp(-1.0 * x * s * s); });
        EXPECT_NEAR(value, r.value, 8 * DBL_EPSILON * std::fabs(r.value)) << "x = " << x;
        EXPECT_EQ(log->abscissae, r.abscissae) << "x = " << x;
        EXPECT_TRUE(status(f).ok()) << "x = " << x << ": " << status(f).message();
    }
}

template <class H>
void expect_same_integral(H block, H point, const std::string& what) {
    EXPECT_EQ(block.getp()->evaluate(), point.getp()->evaluate()) << what;
    EXPECT_EQ(status(block).abserr(), status(point).abserr()) << what;
    EXPECT_EQ(status(block).ok(), status(point).ok()) << what;
    EXPECT_EQ(status(block).message(), status(point).message()) << what;
}

// The peak weighted by 1 + t, and the convolution of the peak with the weight at x = 0.7.
TEST(block_sampling, weighted_integrals_and_convolutions_give_the_point_integrals_bit_for_bit) {
    for_each_rule([]<std::size_t N>() {
        const settings_t s = tolerances(0.0, 1e-10);
        const variable_t t("t");
        const P p = free_parameter("t", 0.0);
        const auto log = std::make_shared<log_t>();
        const R tv = node<logging_leaf_h>(t, log);
        const auto wint_block = wint_fixture::weighted<in::wint_f_v_limp_h<N>>(
            peak(tv, identity(t)), constant(1.0) + identity(t), t, P::make_from_value(0.0), P::make_from_value(1.0), s);
        const auto wint_point = wint_fixture::weighted<in::wint_f_p_limp_h<N>>(
            peak(of_parameter(p), of_parameter(p)), constant(1.0) + of_parameter(p), p, P::make_from_value(0.0),
            P::make_from_value(1.0), s);
        expect_same_integral(wint_block, wint_point, "weighted, rule " + std::to_string(N));
        expect_rule_blocks(*log, N);

        const variable_t x("x");
        const P px = free_parameter("x", 0.7);
        x.set_value(0.7);
        log->clear();
        const auto convol_block = convol_fixture::convolution<in::convol_f_f_v_p_h<N>>(
            peak(tv, identity(t)), constant(1.0) + identity(t), t, x, 0.0, 1.0, s);
        const auto convol_point = convol_fixture::convolution<in::convol_f_f_p_p_h<N>>(
            peak(of_parameter(p), of_parameter(p)), constant(1.0) + of_parameter(p), p, px, 0.0, 1.0, s);
        expect_same_integral(convol_block, convol_point, "convolution, rule " + std::to_string(N));
        expect_rule_blocks(*log, N);

        // Over the whole line, with a constant g (a parameter in the kind over a parameter), the
        // abscissae are tan(s pi/2) and each sample is weighted.
        const auto line_block = convol_fixture::convolution<in::convol_inf_f_f_v_h<N>>(
            peak(identity(t), identity(t)), constant(2.0), t, x, 0.0, 0.0, s);
        const auto line_point = convol_fixture::convolution<in::convol_inf_f_p_p_h<N>>(
            peak(of_parameter(p), of_parameter(p)), P::make_from_value(2.0), p, px, 0.0, 0.0, s);
        expect_same_integral(line_block, line_point, "whole line, rule " + std::to_string(N));
    });
}

// The peak times sin(40 t) over [0, 1] and times cos(3 t) over the half-line (a peak at 0.3 of
// width 0.03 takes the Filon bisection several levels down), against the drivers on the point
// integrand.
TEST(block_sampling, filon_nodes_give_the_point_integrals_bit_for_bit) {
    using namespace filon_fixture;
    const variable_t t("t");
    const auto log = std::make_shared<log_t>();
    const filon_settings_t s = filon_settings(1e-9);
    R finite = filon<in::filon_h<R, in::filon_kernel::sine, P, P, 31>>(
        peak(node<logging_leaf_h>(t, log), identity(t)), t, P::make_from_value(0.0), P::make_from_value(1.0),
        P::make_from_value(40.0), s);
    const double value = finite.getp()->evaluate();
    double abserr = 0.0;
    bool ok = false;
    std::string message;
    const std::function<double(double)> point = [](double x) { return peak(x); };
    const double expected =
        in::integrate_filon<in::filon_kernel::sine, 31>(point, 0.0, 1.0, 40.0, 1e-9, 1000, abserr, ok, message);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(status(finite).abserr(), abserr);
    EXPECT_EQ(status(finite).ok(), ok);
    ASSERT_GT(log->requests.size(), 2u);
    // The whole interval, its halves, then the quarters of each interval bisected.
    EXPECT_EQ(log->requests[0], 31u);
    EXPECT_EQ(log->requests[1], 2 * 31u);
    EXPECT_EQ(log->requests[2], 4 * 31u);

    R half_line = fourier<in::filon_h<R, in::filon_kernel::cosine, in::half_line_t, P, 21>>(
        peak(identity(t), identity(t)), t, P::make_from_value(3.0), s);
    in::integration_workspace_t<1000> workspace;
    const double fourier_expected = in::integrate_filon_fourier<in::filon_kernel::cosine, 21, 1000>(
        point, 3.0, 1e-9, workspace, abserr, ok, message);
    EXPECT_EQ(half_line.getp()->evaluate(), fourier_expected);
    EXPECT_EQ(status(half_line).abserr(), abserr);
    EXPECT_EQ(status(half_line).ok(), ok);
}

}  // namespace
