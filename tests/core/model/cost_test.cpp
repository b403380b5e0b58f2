// The eight cost functions against their formulas, the weight and the normalisation, the
// weighted evaluation, the length checks, copies and records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_fixture.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/scaling_cost_h.h"

namespace {

using namespace model_fixture;
namespace md = ulvane::core::model;
namespace sz = ulvane::core::serialization;

// Four points of two coordinates each, a zero error at point 1, a negative value at point 2 and
// a negative model value at point 3.
const std::vector<double> xs{0.5, 1.0, 1.5, -2.0, 2.0, 0.25, -1.0, 3.0};
const std::vector<double> ds{2.0, 0.5, -1.0, 4.0};
const std::vector<double> sigmas{0.1, 0.0, 0.5, 2.0};
const std::vector<double> ms{1.5, 0.7, 0.3, -2.0};
constexpr double w = 2.5;

// Values at or below zero count as 0 instead of giving NaN or minus infinity. At point 3 the model
// is -2, so the log residual there is ln 4 - 0.
double L(double x) { return x > 0 ? std::log(x) : 0.0; }
double plus_part(double x) { return x > 0 ? x : 0.0; }
// Length of the coordinate pair of point i, which sits at 2i and 2i + 1 of the flat list. Point 1
// is (1.5, -2), so q = sqrt(2.25 + 4) = 2.5.
double q_of(std::size_t i) { return std::sqrt(xs[2 * i] * xs[2 * i] + xs[2 * i + 1] * xs[2 * i + 1]); }

// Residual i before the weight, written from the definitions of each scaling.
using formula_t = std::function<double(std::size_t i, bool weigh)>;

// A zero error leaves the plain difference, so nothing is divided by zero. With weigh set, the
// four points give 5, -0.2, -2.6 and 3; point 1 is the one with the zero error.
double weighted_difference(std::size_t i, bool weigh) {
    return weigh && sigmas[i] > 0 ? (ds[i] - ms[i]) / sigmas[i] : ds[i] - ms[i];
}

// Ties the name a cost must report to a maker for it and to an independent formula, so that one
// loop can put every scaling through the same checks.
struct cost_row {
    const char* scaling;
    std::function<cost_t(double, bool, const std::string&)> make;
    formula_t residual;
};

template <class H>
cost_row row(const char* scaling, formula_t residual) {
    return {
        scaling,
        [](double weight, bool normalize, const std::string& mode) { return make_cost<H>(weight, normalize, mode); },
        std::move(residual)};
}

const std::vector<cost_row>& rows() {
    // Built on the first call and then shared by the tests. Formulas that leave their second
    // argument unnamed give the same residual in both modes, "data" and "none".
    static const std::vector<cost_row> table{
        row<md::no_scaling_cost_h<cost_t>>("none", weighted_difference),
        row<md::log_scaling_cost_h<cost_t>>("log",
                                            [](std::size_t i, bool weigh) {
                                                // An error s on d becomes s / d on log d, so
                                                // dividing by it multiplies by d / s. Point 0 has 2
                                                // / 0.1 = 20 and a residual of (ln 2 - ln 1.5) * 20,
                                                // about 5.75. The sign of d is kept: point 2 has the
                                                // factor -2.
                                                const double g = weigh && sigmas[i] > 0 ? ds[i] / sigmas[i] : 1.0;
                                                return (L(ds[i]) - L(ms[i])) * g;
                                            }),
        row<md::sqrt_scaling_cost_h<cost_t>>("sqrt",
                                             [](std::size_t i, bool) {
                                                 const double a = std::sqrt(plus_part(ds[i]));
                                                 const double b = std::sqrt(plus_part(ms[i]));
                                                 // An error s on d becomes s / (2 sqrt(d)) on its
                                                 // root, hence the factor 2a / s. It applies whatever
                                                 // the mode. Negative data give a = 0, so the
                                                 // residual of point 2 vanishes for whatever model
                                                 // value stands there.
                                                 return (a - b) * (sigmas[i] > 0 ? 2 * a / sigmas[i] : 1.0);
                                             }),
        row<md::q2_scaling_cost_h<cost_t>>("q2",
                                           [](std::size_t i, bool) { return (ds[i] - ms[i]) * std::pow(q_of(i), 2); }),
        row<md::q4_scaling_cost_h<cost_t>>("q4",
                                           [](std::size_t i, bool) { return (ds[i] - ms[i]) * std::pow(q_of(i), 4); }),
        row<md::logq_scaling_cost_h<cost_t>>("logq",
                                             [](std::size_t i, bool) { return (L(ds[i]) - L(ms[i])) * q_of(i); }),
        row<md::logq2_scaling_cost_h<cost_t>>(
            "logq2", [](std::size_t i, bool) { return (L(ds[i]) - L(ms[i])) * std::pow(q_of(i), 2); }),
        row<md::logq4_scaling_cost_h<cost_t>>(
            "logq4", [](std::size_t i, bool) { return (L(ds[i]) - L(ms[i])) * std::pow(q_of(i), 4); }),
    };
    return table;
}

struct evaluation_t {
    double cost;
    std::vector<double> residuals;
};

// The residual array has to be sized by the caller, one entry per data point. The cost is taken by
// non-const reference because a normalising cost remembers its first value between calls.
evaluation_t evaluate(cost_t& cost, bool scaled, const std::vector<double>& model = ms) {
    array_t<double> residuals(ds.size());
    const double c = scaled
                         ? cost.evaluate(numbers(xs), numbers(ds), numbers(sigmas), numbers(model), residuals)
                         : cost.evaluate_weighted(numbers(xs), numbers(ds), numbers(sigmas), numbers(model), residuals);
    return {c, as_vector(residuals)};
}

void expect_relative(double got, double expected, const std::string& what) {
    // The tolerance scales with the expected value, so an expected 0 demands exactly 0. That is
    // the case for the sqrt residual at point 2.
    EXPECT_NEAR(got, expected, 8 * std::numeric_limits<double>::epsilon() * std::fabs(expected)) << what;
}

TEST(cost_functions, each_scaling_gives_its_formula_times_the_root_of_the_weight) {
    for (const cost_row& r : rows()) {
        for (const std::string mode : {"data", "none"}) {
            cost_t cost = r.make(w, false, mode);
            EXPECT_EQ(cost.get_scaling_name(), r.scaling);
            const evaluation_t e = evaluate(cost, true);
            double expected = 0;
            for (std::size_t i = 0; i < ds.size(); ++i) {
                // The weight enters each residual as its root, so that the squares add up to the
                // weighted cost. Unscaled point 0 in mode "data" gives 5 * sqrt(2.5), whose square
                // is 62.5 = 2.5 * 25.
                const double residual = r.residual(i, mode != "none") * std::sqrt(w);
                expect_relative(e.residuals[i], residual,
                                std::string(r.scaling) + " " + mode + " point " + std::to_string(i));
                expected += residual * residual;
            }
            expect_relative(e.cost, expected, std::string(r.scaling) + " " + mode);
        }
    }
}

TEST(cost_functions, the_weighted_evaluation_is_the_same_for_every_scaling_and_never_normalised) {
    double expected = 0;
    // The errors are used here although the costs below are made with mode "none". The sum is 2.5
    // * (25 + 0.04 + 6.76 + 9) = 102.
    for (std::size_t i = 0; i < ds.size(); ++i) expected += w * std::pow(weighted_difference(i, true), 2);
    for (const cost_row& r : rows()) {
        cost_t cost = r.make(w, true, "none");
        // Evaluated twice on a cost made with normalisation: a reference taken in the first call
        // would show as a different value in one of the two.
        for (int repeat = 0; repeat < 2; ++repeat) expect_relative(evaluate(cost, false).cost, expected, r.scaling);
        EXPECT_EQ(std::unique_ptr<md::abc_cost_i>(cost.getp()->clone())->get_scaling_name(), r.scaling);
    }
}

// Raw costs 2 * 14, then half of it, then the first again after a reset.
TEST(cost_functions, normalised_costs_are_relative_to_the_first_after_a_reset) {
    const std::vector<double> d{1.0, 2.0, 3.0}, e{1.0, 1.0, 1.0};
    std::vector<double> half(3);
    // With this model each residual is d / sqrt(2), so every square, and with it the cost, is half
    // of that for a zero model.
    for (std::size_t i = 0; i < 3; ++i) half[i] = d[i] - d[i] / std::sqrt(2.0);
    for (const cost_row& r : rows()) {
        // The raw costs worked out here hold for plain differences only, so the other scalings are
        // passed over.
        if (std::string(r.scaling) != "none") continue;
        cost_t cost = r.make(2.0, true, "data");
        const auto run = [&](const std::vector<double>& model) {
            array_t<double> residuals(3);
            const double c = cost.evaluate(numbers({1, 1, 1}), numbers(d), numbers(e), numbers(model), residuals);
            double squares = 0;
            for (double x : residuals) squares += x * x;
            // The residuals carry the normalisation as well: their squares add up to the returned
            // cost, not to the raw one.
            EXPECT_NEAR(squares, c, 1e-14);
            return c;
        };
        // The first cost after a reset comes out as the weight, here 2, and later ones as the
        // weight times their ratio to the first. Half the raw cost gives 1. When the half comes
        // first after the reset, it gives 2 and the full one 4.
        EXPECT_DOUBLE_EQ(run({0, 0, 0}), 2.0);
        EXPECT_DOUBLE_EQ(run(half), 1.0);
        cost.reset();
        EXPECT_DOUBLE_EQ(run(half), 2.0);
        EXPECT_DOUBLE_EQ(run({0, 0, 0}), 4.0);
    }
}

TEST(cost_functions, a_first_cost_that_is_not_finite_and_positive_sets_no_reference) {
    cost_t cost = make_cost<md::no_scaling_cost_h<cost_t>>(1.0, true);
    const auto run = [&](double model) {
        array_t<double> residuals(1);
        return cost.evaluate(numbers({0}), numbers({3}), numbers({1}), numbers({model}), residuals);
    };
    // A perfect fit costs 0 and an infinite model value costs infinity. Neither may become the
    // reference, since later ratios to it would be meaningless. The raw cost 4 at model 1 is the
    // first usable one and gives 1; the raw cost 1 at model 2 then gives 0.25.
    EXPECT_EQ(run(3.0), 0.0);
    EXPECT_TRUE(std::isinf(run(-std::numeric_limits<double>::infinity())));
    EXPECT_DOUBLE_EQ(run(1.0), 1.0);
    EXPECT_DOUBLE_EQ(run(2.0), 0.25);
}

TEST(cost_functions, arrays_that_do_not_fit_the_residuals_are_refused_before_anything_is_written) {
    for (const cost_row& r : rows()) {
        cost_t cost = r.make(1.0, false, "data");
        // Filled with a marker value, so that a residual written before the length check would be
        // noticed.
        array_t<double> residuals = numbers({7, 7, 7, 7});
        const auto expect_refused = [&](const array_t<double>& x, const array_t<double>& e, const array_t<double>& m,
                                        const std::string& message) {
            try {
                cost.evaluate(x, numbers(ds), e, m, residuals);
                ADD_FAILURE() << r.scaling << ": no error for " << message;
            } catch (const ulvane::ulvane_exc& error) {
                EXPECT_EQ(std::string(error.what()), message) << r.scaling;
            }
            EXPECT_EQ(as_vector(residuals), (std::vector<double>{7, 7, 7, 7})) << r.scaling;
        };
        expect_refused(numbers(xs), numbers(sigmas), numbers({1, 2, 3}), "cost: 3 model values for 4 residuals");
        const std::string scaling = r.scaling;
        // Wrong error counts are tried on the scalings whose formulas above use the errors.
        if (scaling == "none" || scaling == "log" || scaling == "sqrt")
            expect_refused(numbers(xs), numbers({1, 1}), numbers(ms), "cost: 2 errors for 4 residuals");
        // Only the scalings with q read the coordinates; the prefix "logq" leaves out plain "log".
        // Three coordinates are too few for four points, and six are enough but no whole multiple
        // of four.
        if (scaling.starts_with("q") || scaling.starts_with("logq")) {
            expect_refused(numbers({1, 2, 3}), numbers(sigmas), numbers(ms),
                           "cost: 3 coordinates do not divide into 4 points");
            expect_refused(numbers({1, 2, 3, 4, 5, 6}), numbers(sigmas), numbers(ms),
                           "cost: 6 coordinates do not divide into 4 points");
        }
        // The weighted evaluation divides by the errors under every scaling, so here each row has
        // to refuse a wrong error count.
        try {
            cost.evaluate_weighted(numbers(xs), numbers(ds), numbers({1}), numbers(ms), residuals);
            ADD_FAILURE() << r.scaling;
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_EQ(std::string(error.what()), "cost: 1 errors for 4 residuals");
        }
    }
}

TEST(cost_functions, no_points_give_zero_and_a_negative_weight_nan) {
    for (const cost_row& r : rows()) {
        cost_t cost = r.make(1.0, true, "data");
        array_t<double> none;
        // The cost is made with normalisation, so a zero cost divided by itself would give NaN and
        // fail this comparison.
        EXPECT_EQ(cost.evaluate(none, none, none, none, none), 0.0) << r.scaling;
        cost_t negative = r.make(-1.0, false, "data");
        // The root of a negative weight is NaN, and it reaches the cost through the residuals.
        EXPECT_TRUE(std::isnan(evaluate(negative, true).cost)) << r.scaling;
    }
}

TEST(cost_functions, a_clone_shares_the_settings_and_starts_without_reference) {
    cost_t cost = make_cost<md::no_scaling_cost_h<cost_t>>(1.0, true);
    // Gives the source a reference, so that the zero found in the clone below shows that it was
    // not copied. Zero stands for no reference.
    evaluate(cost, true);
    const auto& source = dynamic_cast<const md::abc_cost_h<cost_t>&>(*cost.getp());
    EXPECT_GT(source.reference_cost(), 0.0);
    std::unique_ptr<cost_t> copy(cost.clone());
    EXPECT_EQ(dynamic_cast<const md::abc_cost_h<cost_t>&>(*copy->getp()).reference_cost(), 0.0);
    std::vector<ulvane::core::setting_t> settings;
    copy->visit_settings([&](ulvane::core::setting_t& s) { settings.push_back(s); }, 0);
    ASSERT_EQ(settings.size(), 5u);
    EXPECT_EQ(settings[2].getp()->get_name(), "Weight");
    EXPECT_EQ(settings[3].getp()->get_name(), "Normalize");
    EXPECT_EQ(settings[4].getp()->get_name(), "Error Weighting");
    // The weight is changed through the clone and read through the source. After the reset the
    // source's next cost is a first one and so equals the weight: 4 if the setting is shared, 1 if
    // it had been copied.
    settings[2].getp()->set_value(4.0, false);
    cost.getp()->reset();
    EXPECT_DOUBLE_EQ(evaluate(cost, true).cost, 4.0);
}

class cost_records : public registered_test {};

TEST_F(cost_records, a_loaded_cost_evaluates_as_its_source_and_writes_the_same_bytes) {
    for (const cost_row& r : rows()) {
        cost_t cost = r.make(w, false, "none");
        const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_cost_t(ar, cost); });
        cost_t back;
        archive_bytes::read(bytes, [&](auto& ar) { sz::load_cost_t(ar, back); });
        EXPECT_EQ(back.get_scaling_name(), r.scaling);
        // Exact equality is wanted, since the same numbers go through the same steps. A weight or
        // mode lost in the record would change the cost.
        EXPECT_EQ(evaluate(back, true).cost, evaluate(cost, true).cost) << r.scaling;
        EXPECT_EQ(archive_bytes::write([&](auto& ar) { sz::save_cost_t(ar, back); }), bytes) << r.scaling;
    }
}

// After its registered name, a cost's pointer record holds its class version and, at their first
// occurrence only, those of abc_cost_h<cost_t> and abc_cost_i (4 zero bytes each); then the
// entity part ("Name", "Notes", no constraints), "Weight", "Normalize" and, where the class has
// it, "Error Weighting". The first setting of the archive also brings the version of setting_t.
TEST_F(cost_records, the_record_holds_the_base_versions_once_then_the_settings_in_order) {
    cost_t first = make_cost<md::no_scaling_cost_h<cost_t>>(1.0);
    cost_t second = make_cost<md::q2_scaling_cost_h<cost_t>>(1.0);
    const std::string bytes = archive_bytes::write([&](auto& ar) {
        sz::save_cost_t(ar, first);
        sz::save_cost_t(ar, second);
    });
    // Gives the position just past the text. On a miss it gives the end of the bytes, so that
    // later searches starting there fail too instead of matching an earlier part.
    const auto after = [&](const std::string& text, std::size_t from = 0) {
        const std::size_t at = bytes.find(text, from);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? bytes.size() : at + text.size();
    };
    const std::size_t one = after("no_scaling_cost_handler"), two = after("q2_scaling_cost_handler");
    // Four versions of 4 bytes: the class, its two bases and setting_t. The non-zero bytes after
    // them show that the run of versions ends there. The second record has only its own class
    // version before other content follows.
    EXPECT_EQ(bytes.substr(one, 16), std::string(16, '\0'));
    EXPECT_NE(bytes.substr(one + 16, 4), std::string(4, '\0'));
    EXPECT_EQ(bytes.substr(two, 4), std::string(4, '\0'));
    EXPECT_NE(bytes.substr(two + 4, 4), std::string(4, '\0'));
    std::size_t at = one;
    for (const char* name : {"Name", "Notes", "Weight", "Normalize", "Error Weighting"}) at = after(name, at);
    // Both records contain the same setting names, so the last match must lie before the second
    // class name to belong to the first record.
    EXPECT_LT(at, two);
    at = two;
    for (const char* name : {"Name", "Notes", "Weight", "Normalize"}) at = after(name, at);
    EXPECT_EQ(bytes.find("Error Weighting", two), std::string::npos);
}

}  // namespace
