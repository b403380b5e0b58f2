// The functor minimiser base, completed by a test search that scans a few candidate values of
// one parameter: the value of the minimiser at a point is the target's smallest value found there.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/optimizer/fit_fixture.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/optimizer/abc_functor_minimizer_h.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/value_records.h"

namespace {

using namespace fit_fixture;
namespace fn = ulvane::core::functor;
namespace op = ulvane::core::optimizer;
namespace sz = ulvane::core::serialization;

// Supplies the search and the copy; the NaN check, the status, the message and the recorded start
// values come from the base.
class scan_minimizer final : public op::abc_functor_minimizer_h<real_t> {
public:
    // The report interval of 1 makes the iteration event fire after the very first candidate,
    // which the cancel test needs. run() does not read the iteration limit itself: the 6 just
    // matches its number of candidates.
    scan_minimizer(real_t target, bool raise)
        : abc_functor_minimizer_h(
              std::move(target), setting_t::make_bound_int("Maximum Iterations", 6, 0, 100, "", false),
              setting_t::make_bound_int("Maximum Evaluations", 0, 0, 100, "", false),
              setting_t::make_bound_int("Report Interval", 1, 0, 100, "", false),
              setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("Raise", raise, ""))) {}
    scan_minimizer* clone() const override { return new scan_minimizer(*this); }

    // Tries the candidates in order, then evaluates the best one again. It returns true even after
    // a cancel, so an interrupted scan still ends on the best candidate seen so far.
    bool run() override {
        const std::vector<double> candidates{-1.0, 0.0, 0.5, 1.0, 2.0, 3.0};
        // With infinity as the start, the first finite cost wins. A NaN cost compares false and is
        // passed over.
        double best = std::numeric_limits<double>::infinity(), best_value = 0.0;
        std::size_t iteration = 0;
        for (double c : candidates) {
            // Checked before each evaluation, so a cancel made by a listener during
            // report_iteration stops the scan before the next candidate.
            if (is_cancelled()) break;
            const double cost = evaluate_cost(numbers({c}), false, true);
            // The strict comparison keeps the earlier of two equal candidates.
            if (cost < best) best = cost, best_value = c;
            report_iteration(++iteration, best);
        }
        // The scan leaves the parameter on the last candidate tried, 3.0 in a full run; this
        // evaluation moves it back to the best one.
        evaluate_cost(numbers({best_value}), false, true);
        return true;
    }
};

// (p - x)^2 + 1, smallest at p = x.
struct scan_fit {
    variable_t x{"x"};
    // The limits hold all the candidates of the scan and also the -5 that the NaN tests start
    // from.
    parameter_t p = limited("p", 3.0, -10.0, 10.0);
    // Kept as a member because the NaN tests take its square root instead of its square.
    real_t difference = real_t(std::make_unique<fn::minus_functor_h<real_t, parameter_t, real_t>>(p, identity(x)));
    real_t target =
        plus(real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, real_t>>(difference, difference)),
             parameter_t::make_from_value(1.0));
};

TEST(functor_minimizer, its_value_at_a_point_is_the_smallest_value_found_there) {
    scan_fit fit;
    real_t minimizer(std::make_unique<scan_minimizer>(fit.target, false));
    EXPECT_EQ(minimizer.getp()->get_formula(), "<unknown>");
    // At x = 0.5 the candidate p = 0.5 is an exact hit: 0^2 + 1 = 1.
    EXPECT_EQ(minimizer.getp()->evaluate_with({0.5}), 1.0);
    EXPECT_EQ(fit.p.getp()->get_value(), 0.5);
    auto& scan = dynamic_cast<scan_minimizer&>(*minimizer.getp());
    EXPECT_EQ(scan.get_status(), 0);
    EXPECT_EQ(scan.get_iteration(), 6u);
    // Six candidates and the closing evaluation of run() make 7; the initialisation and the
    // finalisation add one each.
    EXPECT_EQ(scan.get_num_evaluations(), 9u);
    // The next point starts where the last one ended.
    EXPECT_EQ(minimizer.getp()->evaluate_with({2.0}), 1.0);
    EXPECT_EQ(as_vector(scan.get_initial_values()), std::vector<double>{0.5});
    // Over an array, point by point.
    array_t<double> out(3);
    // At x = 2.5 the candidates 2 and 3 tie with 0.5^2 + 1 = 1.25.
    minimizer.getp()->evaluate_array(numbers({0.0, 1.0, 2.5}), out, false);
    EXPECT_EQ(as_vector(out), (std::vector<double>{1.0, 1.0, 1.25}));
}

TEST(functor_minimizer, a_nan_target_gives_nan_or_raises) {
    scan_fit fit;
    const real_t root(std::make_unique<fn::sqrt_functor_h<real_t, real_t>>(fit.difference));
    real_t quiet(std::make_unique<scan_minimizer>(root, false));
    // At x = 0 the start cost is sqrt(-5), a NaN. The candidate p = 0 would give a finite 0, so a
    // NaN result shows that the scan did not run.
    fit.p.getp()->set_value(-5.0, false, true);
    EXPECT_TRUE(std::isnan(quiet.getp()->evaluate_with({0.0})));
    auto& scan = dynamic_cast<scan_minimizer&>(*quiet.getp());
    EXPECT_EQ(scan.get_status(), 2);
    EXPECT_EQ(scan.get_message(), "returned cost is NaN");
    real_t raising(std::make_unique<scan_minimizer>(root, true));
    EXPECT_EQ(error_of([&] { raising.getp()->evaluate_with({0.0}); }),
              "Minimization failed: status message/code: returned cost is NaN/2");
}

TEST(functor_minimizer, a_cancel_during_the_run_interrupts_only_that_minimisation) {
    scan_fit fit;
    real_t minimizer(std::make_unique<scan_minimizer>(fit.target, false));
    auto& scan = dynamic_cast<scan_minimizer&>(*minimizer.getp());
    // The listener runs inside report_iteration, so the loop breaks before p = 0. The value is
    // then that of p = -1: (-1 - 0.5)^2 + 1 = 3.25.
    auto connection = minimizer.bind(op::iteration_event, [&] { scan.cancel(); });
    // Stopped after the first candidate, p = -1.
    EXPECT_EQ(minimizer.getp()->evaluate_with({0.5}), 3.25);
    EXPECT_TRUE(scan.is_cancelled());
    EXPECT_EQ(scan.get_iteration(), 1u);
    connection.disconnect();
    // The earlier cancel does not carry over: the new minimisation clears the flag and scans all
    // candidates again.
    EXPECT_EQ(minimizer.getp()->evaluate_with({0.5}), 1.0);
    EXPECT_FALSE(scan.is_cancelled());
}

// The four settings of the minimiser, after those of the functor base.
std::vector<setting_t> minimizer_settings(real_t& minimizer) {
    std::vector<setting_t> settings;
    minimizer.getp()->visit_settings([&](setting_t& s) { settings.push_back(s); }, 0);
    // Relies on the visitor giving the base's settings first and at least four in all; with fewer,
    // end() - 4 would be out of range.
    settings.erase(settings.begin(), settings.end() - 4);
    return settings;
}

class functor_minimizer_record : public registered_test {};

TEST_F(functor_minimizer_record, is_the_target_the_settings_and_the_run_state_and_a_copy_starts_the_run_afresh) {
    scan_fit fit;
    const real_t root(std::make_unique<fn::sqrt_functor_h<real_t, real_t>>(fit.difference));
    real_t minimizer(std::make_unique<scan_minimizer>(root, false));
    // A failed start gives the run state values that differ from the defaults, status 2 and a
    // message, so a field missing from the record or kept by a copy would show.
    fit.p.getp()->set_value(-5.0, false, true);
    EXPECT_TRUE(std::isnan(minimizer.getp()->evaluate_with({0.0})));
    auto& scan = dynamic_cast<scan_minimizer&>(*minimizer.getp());
    ASSERT_EQ(scan.get_status(), 2);
    ASSERT_GT(scan.get_num_evaluations(), 0u);
    const std::vector<setting_t> settings = minimizer_settings(minimizer);
    std::vector<std::string> names;
    for (const setting_t& s : settings) names.push_back(s.getp()->get_name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Maximum Iterations", "Maximum Evaluations", "Report Interval", "Raise"}));

    const std::string bytes = archive_bytes::write([&](sz::output_archive_t& ar) { scan.save(ar, 0); });
    // Writes the expected record field by field, which pins both the order and the width of the
    // fields; the counts go out as 64 bits whatever the size of std::size_t.
    const std::string by_hand = archive_bytes::write([&](sz::output_archive_t& ar) {
        sz::save_base_part<op::abc_minimizer_i<fn::abc_functor_h<real_t>, real_t>>(ar, scan);
        sz::save_functor_t(ar, scan.get_target());
        for (const setting_t& s : settings) sz::save_setting_t(ar, s);
        sz::save_array_t(ar, scan.get_initial_values());
        sz::save_value(ar, static_cast<std::uint64_t>(scan.get_num_evaluations()));
        sz::save_value(ar, static_cast<std::uint64_t>(scan.get_iteration()));
        sz::save_value(ar, scan.get_cost());
        sz::save_value(ar, static_cast<std::uint64_t>(scan.get_status()));
        sz::save_string(ar, scan.get_message());
    });
    EXPECT_EQ(archive_bytes::hex(bytes), archive_bytes::hex(by_hand));

    // Starts with an empty target and the opposite raise flag, so load() has to replace both for
    // the second save to give the same bytes.
    scan_minimizer back(real_t(), true);
    archive_bytes::read(bytes, [&](sz::input_archive_t& ar) { back.load(ar, 0); });
    EXPECT_EQ(back.get_message(), "returned cost is NaN");
    EXPECT_EQ(back.get_num_evaluations(), scan.get_num_evaluations());
    EXPECT_EQ(archive_bytes::hex(archive_bytes::write([&](sz::output_archive_t& ar) { back.save(ar, 0); })),
              archive_bytes::hex(bytes));

    // clone() returns an owning raw pointer; the unique_ptr takes it over at once.
    real_t copied(std::unique_ptr<scan_minimizer>(scan.clone()));
    auto* copy = dynamic_cast<scan_minimizer*>(copied.getp());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->get_target().empty());
    // A copy has its own target but shares the setting objects, so a setting changed through one
    // minimiser changes for the other too.
    EXPECT_NE(copy->get_target().get_shared(), scan.get_target().get_shared());
    const std::vector<setting_t> copied_settings = minimizer_settings(copied);
    for (std::size_t i = 0; i < settings.size(); ++i)
        EXPECT_EQ(copied_settings[i].get_shared(), settings[i].get_shared()) << names[i];
    EXPECT_EQ(copy->get_status(), 0);
    EXPECT_EQ(copy->get_message(), "");
    EXPECT_EQ(copy->get_num_evaluations(), 0u);
    EXPECT_EQ(copy->get_iteration(), 0u);
    // Infinity is the cost before any evaluation.
    EXPECT_EQ(copy->get_cost(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(copy->get_initial_values().size(), 0u);
}

}  // namespace
