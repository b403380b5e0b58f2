// Fits of a film's thickness and roughness by Levenberg-Marquardt, differential evolution and
// annealing, from several starts, on one thread and on four: each reaches the optimum, and the
// errors each reports are sqrt(diag((JᵀJ)⁻¹)) of a model built afresh at the fit's point, its
// Jacobian by central differences. The optimisers write the solution, their trials and the start
// values silently; what the model then computes must follow those writes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/optimizer/de_sa_fixture.h"
#include "scattering/reflectivity/specular_calculators.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"

namespace {

namespace ds = de_sa_fixture;
namespace fn = ulvane::core::functor;
using ds::optimizer_t;
using reflectometry::parratt_h;
using reflectometry::real_t;
using ulvane::core::array_t;
using ulvane::core::modelstack_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;

// 120 Å of nickel under a 4 Å rough surface on sharp silicon, over 8000 Q from 0.01 to 0.2 1/Å:
// enough work per evaluation for the pool to take it on four threads.
constexpr double true_thickness = 120.0, true_sigma = 4.0;
constexpr std::size_t points = 8000;

std::vector<double> q_grid() {
    std::vector<double> q(points);
    for (std::size_t i = 0; i < points; ++i) q[i] = 0.01 + 0.19 * static_cast<double>(i) / (points - 1);
    return q;
}

// A calculator over its own sample of film thickness d and roughness σ, every other parameter
// fixed, so that d and σ are what a fit moves.
struct film_model {
    film_model(parameter_t d, parameter_t sigma, int threads) : thickness(std::move(d)), roughness(std::move(sigma)) {
        using namespace reflectometry;
        const multilayer_t sample =
            make_sample(slab_layer({0.0, 0.0}), {make_stack(1, {make_layer(sld(ni_sld), thickness, roughness)})},
                        slab_layer({si_sld, 0.0}));
        calculator = real_t(std::make_unique<parratt_h>(test_functors::probe(q), sample, neutrons()));
        for (parameter_t& p : calculator.get_parameters())
            if (p.get_hash_int() != thickness.get_hash_int() && p.get_hash_int() != roughness.get_hash_int())
                p.getp()->set_fixed(true);
        dynamic_cast<fn::abc_functor_h<real_t>&>(*calculator.getp()).set_num_threads(threads);
    }

    std::vector<double> reflectivity() {
        const std::vector<double> grid = q_grid();
        array_t<double> out(points);
        calculator.getp()->evaluate_array(array_t<double>::make_from_vector(grid), out, false);
        return {out.begin(), out.end()};
    }

    variable_t q{"Q"};
    parameter_t thickness, roughness;
    real_t calculator;
};

std::vector<double> reflectivity_at(double d, double sigma) {
    return film_model(parameter_t::make_from_value(d), parameter_t::make_from_value(sigma), 1).reflectivity();
}

// The measurement: the true curve with a deterministic 2 % ripple, errors 2 % of the true curve.
struct measurement {
    measurement() : truth(reflectivity_at(true_thickness, true_sigma)) {
        for (std::size_t i = 0; i < points; ++i) {
            values.push_back(truth[i] * (1.0 + 0.02 * std::sin(12.9898 * static_cast<double>(i) + 0.5)));
            errors.push_back(0.02 * truth[i]);
        }
    }
    std::vector<double> truth, values, errors;

    std::vector<double> residuals(double d, double sigma) const {
        const std::vector<double> r = reflectivity_at(d, sigma);
        std::vector<double> out(points);
        for (std::size_t i = 0; i < points; ++i) out[i] = (r[i] - values[i]) / errors[i];
        return out;
    }
    double cost(double d, double sigma) const {
        double sum = 0.0;
        for (const double r : residuals(d, sigma)) sum += r * r;
        return sum;
    }
    // sqrt(diag((JᵀJ)⁻¹)) at (d, σ), the Jacobian by central differences of steps 1e-4 relative.
    std::array<double, 2> errors_at(double d, double sigma) const {
        const double hd = 1e-4 * d, hs = 1e-4 * sigma;
        const std::vector<double> dp = residuals(d + hd, sigma), dm = residuals(d - hd, sigma),
                                  sp = residuals(d, sigma + hs), sm = residuals(d, sigma - hs);
        double a = 0.0, b = 0.0, c = 0.0;
        for (std::size_t i = 0; i < points; ++i) {
            const double jd = (dp[i] - dm[i]) / (2.0 * hd), js = (sp[i] - sm[i]) / (2.0 * hs);
            a += jd * jd, b += jd * js, c += js * js;
        }
        const double det = a * c - b * b;
        return {std::sqrt(c / det), std::sqrt(a / det)};
    }
};

const measurement& data() {
    static const measurement m;
    return m;
}

// The film model fitted to the measurement, d in [100, 140] Å and σ in [1, 8] Å.
struct film_fit {
    film_fit(double d0, double sigma0, int threads)
        : model(ds::limited("d", d0, 100.0, 140.0), ds::limited("sigma", sigma0, 1.0, 8.0), threads),
          stack(ds::make_stack({ds::fitting_model(
              model.calculator, ds::make_data(q_grid(), data().values, data().errors, 1), ds::plain_cost())})) {}

    double d() const { return model.thickness.getp()->get_value(); }
    double sigma() const { return model.roughness.getp()->get_value(); }
    std::size_t worker_copies() {
        return dynamic_cast<fn::abc_functor_h<real_t>&>(*model.calculator.getp()).worker_copies().size();
    }

    film_model model;
    modelstack_t stack;
};

class film_fit_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        reflectometry::register_sample_test_classes();
        ulvane::scattering::reflectivity::register_reflectivity_classes();
    }

    // The fit reached the optimum of the measurement: the point every start reaches, where the
    // cost is that of a model built afresh and no smaller one lies a step away; its errors are
    // the independent ones there; the start values restored give the cost of a model built at them.
    static void expect_optimum(optimizer_t& optimizer, film_fit& fit, double d0, double sigma0, bool with_errors,
                               const std::string& where) {
        const double d = fit.d(), sigma = fit.sigma();
        EXPECT_NEAR(d, optimum()[0], 1e-5 * optimum()[0]) << where;
        EXPECT_NEAR(sigma, optimum()[1], 1e-5 * optimum()[1]) << where;
        const double cost = data().cost(d, sigma);
        EXPECT_NEAR(fit.stack.evaluate_cost(false, false), cost, 1e-12 * cost) << where;
        if (with_errors) {
            const std::array<double, 2> errors = data().errors_at(d, sigma);
            EXPECT_NEAR(fit.model.thickness.getp()->get_error(), errors[0], 1e-4 * errors[0]) << where;
            EXPECT_NEAR(fit.model.roughness.getp()->get_error(), errors[1], 1e-4 * errors[1]) << where;
        }
        optimizer.restore_initial_values();
        EXPECT_EQ(fit.d(), d0) << where;
        EXPECT_EQ(fit.sigma(), sigma0) << where;
        const double start_cost = data().cost(d0, sigma0);
        EXPECT_NEAR(fit.stack.evaluate_cost(false, false), start_cost, 1e-12 * start_cost) << where;
    }

    // The optimum, found once by Levenberg-Marquardt from near the true values and checked to be a
    // minimum of the independent cost.
    static const std::array<double, 2>& optimum() {
        static const std::array<double, 2> point = [] {
            film_fit fit(true_thickness, true_sigma, 1);
            optimizer_t lm = ds::make_lm(fit.stack, {.ftol = 1e-14, .xtol = 1e-14, .gtol = 1e-14});
            lm.minimize();
            return std::array<double, 2>{fit.d(), fit.sigma()};
        }();
        return point;
    }
};

constexpr std::array<std::array<double, 2>, 4> starts{{{112.0, 2.5}, {128.0, 6.0}, {117.0, 5.5}, {124.0, 2.0}}};

TEST_F(film_fit_test, the_optimum_is_a_minimum_of_the_independent_cost) {
    const auto [d, sigma] = optimum();
    EXPECT_NEAR(d, true_thickness, 0.5);
    EXPECT_NEAR(sigma, true_sigma, 0.5);
    const double cost = data().cost(d, sigma);
    for (const auto& [dd, ds] : {std::array{1e-4, 0.0}, {-1e-4, 0.0}, {0.0, 1e-4}, {0.0, -1e-4}})
        EXPECT_GT(data().cost(d + dd, sigma + ds), cost) << dd << " " << ds;
}

TEST_F(film_fit_test, levenberg_marquardt_from_every_start_on_one_and_four_threads) {
    for (const int threads : {1, 4}) {
        for (const auto& [d0, sigma0] : starts) {
            film_fit fit(d0, sigma0, threads);
            optimizer_t lm = ds::make_lm(fit.stack, {.ftol = 1e-14, .xtol = 1e-14, .gtol = 1e-14});
            lm.minimize();
            const std::string where =
                std::to_string(threads) + " threads from " + std::to_string(d0) + ", " + std::to_string(sigma0);
            EXPECT_EQ(lm.get_status(), 0) << where << ": " << lm.get_message();
            expect_optimum(lm, fit, d0, sigma0, true, where);
            if (threads > 1) {
                EXPECT_GT(fit.worker_copies(), 1u) << where;
            }
        }
    }
}

// Each start once, on one thread or on four in turn.
TEST_F(film_fit_test, differential_evolution_from_every_start_on_one_or_four_threads) {
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto [d0, sigma0] = starts[i];
        const int threads = i % 2 == 0 ? 1 : 4;
        film_fit fit(d0, sigma0, threads);
        optimizer_t de = ds::make_de(fit.stack, {.max_iterations = 30, .population_factor = 5});
        de.minimize();
        const std::string where = "differential evolution on " + std::to_string(threads) + " threads from " +
                                  std::to_string(d0) + ", " + std::to_string(sigma0);
        EXPECT_LT(de.get_status(), 2) << where << ": " << de.get_message();
        expect_optimum(de, fit, d0, sigma0, true, where);
    }
}

// Without polish the annealing ends where its trials led, near the optimum, with the cost of a model
// built there (each trial is written silently, then costed); the final polish (Levenberg-Marquardt)
// takes it to the optimum and gives the errors. Each start once, the four of them taking each pair
// of thread count and polish once.
TEST_F(film_fit_test, annealing_with_and_without_polish_from_every_start_on_one_or_four_threads) {
    struct run {
        int threads, polish;
    };
    constexpr std::array<run, starts.size()> runs{{{1, 0}, {4, 100}, {1, 100}, {4, 0}}};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto [d0, sigma0] = starts[i];
        const auto [threads, polish] = runs[i];
        film_fit fit(d0, sigma0, threads);
        optimizer_t sa = ds::make_sa(
            fit.stack, {.max_iterations = 30, .steps_per_temperature = 10, .final_polish_iterations = polish});
        sa.minimize();
        const std::string where = "annealing on " + std::to_string(threads) + " threads, polish " +
                                  std::to_string(polish) + ", from " + std::to_string(d0) + ", " +
                                  std::to_string(sigma0);
        if (polish > 0) {
            expect_optimum(sa, fit, d0, sigma0, true, where);
            continue;
        }
        const double cost = data().cost(fit.d(), fit.sigma());
        EXPECT_NEAR(sa.get_cost(), cost, 1e-12 * cost) << where;
        EXPECT_LT(cost, 0.1 * data().cost(d0, sigma0)) << where;
        EXPECT_NEAR(fit.d(), optimum()[0], 2.0) << where;
    }
}

}  // namespace
