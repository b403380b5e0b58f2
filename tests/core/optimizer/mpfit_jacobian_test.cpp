// The finite-difference Jacobian and the parameter vectors, seen through the values that the
// parameters receive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/optimizer/fit_fixture.h"
#include "ulvane/core/optimizer/mpfit_residuals.h"
#include "ulvane/core/optimizer/parameter_vectors.h"

namespace {

using namespace fit_fixture;
namespace op = ulvane::core::optimizer;

// b x + a over x = 1, 2, 3 against 0 with unit errors: residuals -(b x + a), so the Jacobian
// columns are -x (for b, the first fit parameter) and -1 (for a).
struct jacobian_fit {
    // Members are built in the order of their declaration, so x, a and b must stand before
    // optimizer, whose initialiser puts them into the model.
    variable_t x{"x"};
    parameter_t a, b;
    optimizer_t optimizer;

    jacobian_fit(double a0, double b0, double b_max)
        : a(limited("a", a0)),
          b(limited("b", b0, -10.0, b_max)),
          optimizer(make_lm(make_stack(
              {fitting_model(line(x, b, a), make_data({1, 2, 3}, {0, 0, 0}, {1, 1, 1}, 1), plain_cost())}))) {
        // The tests call the mpfit functions directly and never minimize(), so the minimizer is
        // initialised here, before the first evaluation.
        implementation(optimizer).initialize();
    }
};

TEST(mpfit_jacobian, steps_are_sqrt_eps_relative_forward_and_backward_below_the_upper_limit) {
    const double eps = std::sqrt(op::mpfit_epsilon);
    // At 0 a relative step would vanish, so eps itself is the step. At 1 - 1e-9 the room below the
    // limit 1 is smaller than the step, which therefore goes backward.
    for (const double b0 : {0.0, 1.0 - 1e-9}) {
        SCOPED_TRACE(b0);
        jacobian_fit fit(0.0, b0, 1.0);
        std::vector<double> seen;
        // Records the values b takes, in order. seen is declared before connection and so is
        // destroyed after it.
        const auto connection =
            fit.b.bind(ulvane::core::value_changed_event, [&] { seen.push_back(fit.b.getp()->get_value()); });
        op::mpfit_minimizer_t& minimizer = implementation(fit.optimizer);
        std::vector<double> x{b0, 0.0}, fvec(3), fjac(6), work(3);
        double merit = 0;
        // One-sided differences need the residuals at x itself, so fvec is filled first. The
        // counts come as parameters, then points (2, 3), while mpfit_jacobian takes them the other
        // way round (3, 2).
        op::mpfit_evaluate_residuals(minimizer, 2, 3, x.data(), fvec.data(), merit, true);
        // With a = 0 the residuals are -b0, -2 b0 and -3 b0, and merit is the root of their sum of
        // squares, b0² (1 + 4 + 9).
        EXPECT_DOUBLE_EQ(merit, std::sqrt(b0 * b0 * 14.0));
        const std::size_t before = minimizer.get_num_evaluations();
        std::size_t nfev = 0;
        const std::vector<double> upper{1.0, 1e3};
        // The evaluation at x may already have recorded a value of b; only those the Jacobian sets
        // are to count.
        seen.clear();
        EXPECT_EQ(op::mpfit_jacobian(3, 2, x.data(), fvec.data(), fjac.data(), op::mpfit_epsilon, work.data(), nfev, {},
                                     upper.data(), minimizer, {}, 1.0, true, nullptr),
                  0);
        // Column b: one trial value, then back at b0.
        const double h = b0 == 0.0 ? eps : -eps * std::abs(b0);
        // Three evaluations leave two entries: the trial for a already puts b back at b0, and the
        // last evaluation finds it there unchanged.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_DOUBLE_EQ(seen[0], b0 + h);
        EXPECT_LE(seen[0], 1.0);
        // Compared exactly: b has to get its saved value back, since adding h and taking it away
        // again could round to a neighbouring double.
        EXPECT_EQ(seen[1], b0);
        // One evaluation for each of the two columns and one that returns the parameters to x. The
        // minimizer's own counter must advance by the same three.
        EXPECT_EQ(nfev, 3u);
        EXPECT_EQ(minimizer.get_num_evaluations(), before + 3);
        for (int i = 0; i < 3; ++i) {
            // fjac is stored by columns: row i of column j stands at 3 j + i, so the first three
            // entries belong to b and the next three to a.
            EXPECT_NEAR(fjac[i], -(i + 1.0), 1e-6);
            EXPECT_NEAR(fjac[3 + i], -1.0, 1e-6);
        }
        // The Jacobian steps x in place, so the caller's vector must come back as it was.
        EXPECT_EQ(x[0], b0);
    }
}

// Steps relative to parameters within 1e-300 of 0 are so small that their inverses overflow; the
// columns are the same -x and -1, one-sided and two-sided.
TEST(mpfit_jacobian, parameters_near_zero_keep_their_columns) {
    struct row {
        double a0, b0;
        int side;
    };
    // The inverse of a step below about 5.6e-309 exceeds the largest double, 1.8e308. Both
    // parameters are tiny or 0 in each row, because next to an a of order 1 such a change of b x
    // would be lost in rounding and the column would be 0.
    for (const row& r :
         {row{1e-304, 1e-304, 0}, row{0.0, 3e-310, 0}, row{-1e-306, 0.0, 2}, row{0.0, -1e-310, 2}, row{0.0, 0.0, 2}}) {
        SCOPED_TRACE(testing::Message() << r.a0 << ", " << r.b0 << ", side " << r.side);
        jacobian_fit fit(r.a0, r.b0, 1.0);
        op::mpfit_minimizer_t& minimizer = implementation(fit.optimizer);
        // The fit order is b, then a, the reverse of the order in row.
        std::vector<double> x{r.b0, r.a0}, fvec(3), fjac(6), work(3);
        double merit = 0;
        op::mpfit_evaluate_residuals(minimizer, 2, 3, x.data(), fvec.data(), merit, true);
        const std::vector<double> upper{1.0, 1e3};
        // One entry per parameter: 0 leaves the column one-sided, 2 asks for differences to both
        // sides.
        const int side[] = {r.side, r.side};
        std::size_t nfev = 0;
        ASSERT_EQ(op::mpfit_jacobian(3, 2, x.data(), fvec.data(), fjac.data(), op::mpfit_epsilon, work.data(), nfev,
                                     {.side = side}, upper.data(), minimizer, {}, 1.0, true, nullptr),
                  0);
        for (int i = 0; i < 3; ++i) {
            // An overflowed inverse would give an infinity, or NaN when multiplied by a zero
            // difference, and both fail this comparison.
            EXPECT_NEAR(fjac[i], -(i + 1.0), 1e-6);
            EXPECT_NEAR(fjac[3 + i], -1.0, 1e-6);
        }
    }
}

// Without the restoring evaluation a column costs one evaluation, and the parameters stay at the
// last differenced point while x is restored.
TEST(mpfit_jacobian, without_restore_the_parameters_stay_at_the_last_differenced_point) {
    const double eps = std::sqrt(op::mpfit_epsilon);
    // a is the last parameter and starts at 0, so the last differenced point is (b, a) = (1, eps).
    // The limit 10 leaves b room to step forward.
    jacobian_fit fit(0.0, 1.0, 10.0);
    op::mpfit_minimizer_t& minimizer = implementation(fit.optimizer);
    std::vector<double> x{1.0, 0.0}, fvec(3), fjac(6), work(3);
    double merit = 0;
    op::mpfit_evaluate_residuals(minimizer, 2, 3, x.data(), fvec.data(), merit, true);
    std::size_t nfev = 0;
    const std::vector<double> upper{1e3, 1e3};
    // The closing false leaves out the restoring evaluation. Whoever passes it must evaluate at
    // the wanted point before relying on the parameter values.
    EXPECT_EQ(op::mpfit_jacobian(3, 2, x.data(), fvec.data(), fjac.data(), op::mpfit_epsilon, work.data(), nfev, {},
                                 upper.data(), minimizer, {}, 1.0, true, nullptr, false),
              0);
    EXPECT_EQ(nfev, 2u);
    EXPECT_EQ(x, (std::vector<double>{1.0, 0.0}));
    // b is back at 1 even so, because the evaluation for column a set both parameters from x,
    // where b was already restored.
    EXPECT_EQ(fit.b.getp()->get_value(), 1.0);
    EXPECT_EQ(fit.a.getp()->get_value(), eps);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(fjac[i], -(i + 1.0), 1e-6);
        EXPECT_NEAR(fjac[3 + i], -1.0, 1e-6);
    }
}

// Two models of b x + a, over x = 1, 2, 3 and over x = 4, 5: the columns hold the first model's
// rows, then the second's.
TEST(mpfit_jacobian, the_rows_of_several_models_follow_the_stack_order) {
    variable_t x{"x"};
    // Both models share a and b, so the stack has two fit parameters, not four.
    parameter_t a = limited("a", 0.0), b = limited("b", 1.0);
    optimizer_t optimizer =
        make_lm(make_stack({fitting_model(line(x, b, a), make_data({1, 2, 3}, {0, 0, 0}, {1, 1, 1}, 1), plain_cost()),
                            fitting_model(line(x, b, a), make_data({4, 5}, {0, 0}, {1, 1}, 1), plain_cost())}));
    op::mpfit_minimizer_t& minimizer = implementation(optimizer);
    minimizer.initialize();
    // Sized for all models together: 3 + 2 = 5 residuals, and 5 rows by 2 columns.
    std::vector<double> p{1.0, 0.0}, fvec(5), fjac(10), work(5);
    double merit = 0;
    op::mpfit_evaluate_residuals(minimizer, 2, 5, p.data(), fvec.data(), merit, true);
    EXPECT_EQ(fvec, (std::vector<double>{-1, -2, -3, -4, -5}));
    std::size_t nfev = 0;
    const std::vector<double> upper{1e3, 1e3};
    ASSERT_EQ(op::mpfit_jacobian(5, 2, p.data(), fvec.data(), fjac.data(), op::mpfit_epsilon, work.data(), nfev, {},
                                 upper.data(), minimizer, {}, 1.0, true, nullptr),
              0);
    for (int i = 0; i < 5; ++i) {
        // The row index runs on across the models: row 3 is the second model's first point, x = 4,
        // with the derivative -4. Column a therefore starts at 5.
        EXPECT_NEAR(fjac[i], -(i + 1.0), 1e-6) << i;
        EXPECT_NEAR(fjac[5 + i], -1.0, 1e-6) << i;
    }
}

TEST(mpfit_jacobian, two_sided_supplied_and_checked_columns) {
    jacobian_fit fit(0.5, 1.0, 10.0);
    op::mpfit_minimizer_t& minimizer = implementation(fit.optimizer);
    // The 9.0 lets the zeros expected in column a show that the call wrote them.
    std::vector<double> x{1.0, 0.5}, fvec(3), fjac(6, 9.0), work(3);
    double merit = 0;
    op::mpfit_evaluate_residuals(minimizer, 2, 3, x.data(), fvec.data(), merit, true);
    const std::vector<double> upper{10.0, 1e3};
    // Side 3 marks a column as supplied, so it is not differenced: column a ends at 0 instead of
    // the -1 that differences would give. The debug flag is set for b alone, hence "FJAC PARM 0"
    // in the output.
    const int side[] = {2, 3};
    const int debug[] = {1, 0};
    std::size_t nfev = 0;
    // Capturing lasts until GetCapturedStdout, so no ASSERT that could leave the test early may
    // stand between the two.
    testing::internal::CaptureStdout();
    op::mpfit_jacobian(3, 2, x.data(), fvec.data(), fjac.data(), op::mpfit_epsilon, work.data(), nfev,
                       {.side = side, .debug = debug}, upper.data(), minimizer, {}, 1.0, true, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    // One evaluation for the supplied column, two for the two-sided one, one at the end.
    EXPECT_EQ(nfev, 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(fjac[i], -(i + 1.0), 1e-6);
        EXPECT_EQ(fjac[3 + i], 0.0);
    }
    // rfind with position 0 matches only at the start of the text. The lines between this header
    // and the end mark are not compared.
    EXPECT_EQ(printed.rfind("FJAC DEBUG BEGIN\n#        IPNT       FUNC    DERIV_U    DERIV_N   DIFF_ABS   DIFF_REL\n"
                            "FJAC PARM 0\n",
                            0),
              0u)
        << printed;
    EXPECT_TRUE(printed.ends_with("FJAC DEBUG END\n")) << printed;
}

TEST(mpfit_residuals, residuals_that_do_not_fill_the_vector_are_refused) {
    jacobian_fit fit(0.0, 1.0, 10.0);
    op::mpfit_minimizer_t& minimizer = implementation(fit.optimizer);
    // The model gives 3 residuals. r is longer than the 2 points claimed first, so a write past
    // them would show in r[2] and still stay inside the vector.
    std::vector<double> x{1.0, 0.0}, r(5, -7.0);
    double merit = 0;
    EXPECT_THROW(op::mpfit_evaluate_residuals(minimizer, 2, 2, x.data(), r.data(), merit, true), std::out_of_range);
    EXPECT_EQ(r[2], -7.0);
    EXPECT_EQ(error_of([&] { op::mpfit_evaluate_residuals(minimizer, 2, 5, x.data(), r.data(), merit, true); }),
              "mpfit: the models gave 3 residuals for 5 data points");
}

TEST(parameter_vectors, values_limits_and_normalisation) {
    std::vector<parameter_t> list{limited("p", 1.0, 0.0, 4.0), limited("q", -2.0, -3.0, 5.0)};
    array_t<double> values(2), lo(2), hi(2);
    op::get_parameter_values(list, values);
    op::get_parameter_limits(list, lo, hi);
    EXPECT_EQ(as_vector(values), (std::vector<double>{1.0, -2.0}));
    EXPECT_EQ(as_vector(lo), (std::vector<double>{0.0, -3.0}));
    EXPECT_EQ(as_vector(hi), (std::vector<double>{4.0, 5.0}));
    // Each value becomes (value - lower) / (upper - lower): 1 / 4 = 0.25 and (-2 + 3) / 8 = 0.125.
    // The widths are powers of two, so exact comparison holds.
    const array_t<double> u = op::normalize_parameter_values(list, values);
    EXPECT_EQ(as_vector(u), (std::vector<double>{0.25, 0.125}));
    EXPECT_EQ(as_vector(op::denormalize_parameter_values(list, u)), as_vector(values));
    // 1 maps to the upper limit 4, and 2 to -3 + 2 * 8 = 13, which is cut to 5; the call still
    // returns true.
    EXPECT_TRUE(op::set_normalized_parameter_values(list, numbers({1.0, 2.0})));
    EXPECT_EQ(list[0].getp()->get_value(), 4.0);
    EXPECT_EQ(list[1].getp()->get_value(), 5.0);  // clipped into the limits
    event_count_t changes(list[0], ulvane::core::value_changed_event);
    // The last argument true sets the values without the change event: p goes from 4 to 2 and the
    // counter stays at 0.
    EXPECT_TRUE(op::set_parameter_values(list, numbers({2.0, 0.0}), true));
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(list[0].getp()->get_value(), 2.0);
    op::set_parameter_errors(list, numbers({0.5, 0.25}));
    EXPECT_EQ(list[1].getp()->get_error(), 0.25);
    const std::vector<parameter_t> none;
    EXPECT_TRUE(op::set_parameter_values(none, array_t<double>(0), false));
    EXPECT_TRUE(op::normalize_parameter_values(none, array_t<double>(0)).empty());
    // Arrays too long and too short are both refused. The assignments inside the calls resize lo
    // and hi and pass the named arrays on, not temporaries.
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { op::get_parameter_values(list, lo = array_t<double>(3)); },
                                            [&] { op::set_parameter_values(list, numbers({1.0}), false); },
                                            [&] { op::get_parameter_limits(list, values, hi = array_t<double>(1)); },
                                            [&] { op::normalize_parameter_values(list, numbers({1.0})); }})
        EXPECT_EQ(error_of(call), "values size mismatch");
}

}  // namespace
