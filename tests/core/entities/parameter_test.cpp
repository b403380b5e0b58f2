/*
 * Exercises the free parameter, the leaf that stores a raw value between user limits and physical
 * limits. Tests write through getp() and read details such as stored limits and hit flags through
 * free_of(), which reaches the same handler. A bounded write is clamped first by the user limits
 * and then by the physical ones, and an event log records what subscribers hear: 100 for changed
 * limits, 101 for a changed value. Rejected limits must leave limits, value and log as they were.
 * Most tests start from make_parameter("p", 4.0), whose initial user limits are [2, 6].
 */
#include "ulvane/core/entities/parameter_h.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "support/error_of.h"
#include "ulvane/core/entities/parameter_t.h"

namespace {

using namespace test_entities;
using parameter_h = ulvane::core::entities::parameter_h<parameter_t>;
using ulvane::core::randomize_parameter;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Copies the handle to get a non-const getp() from a const parameter. The copy shares the handler,
// so the reference outlives the temporary and stays valid while p holds the handler. The cast to a
// reference throws std::bad_cast if the parameter is a constant or a node.
parameter_h& free_of(const parameter_t& p) { return dynamic_cast<parameter_h&>(*parameter_t(p).getp()); }

struct limits {
    double min, max;
};
// Reads the limits as stored, without scale. get_min() can differ: it may apply the scale, and it
// reports a substitute when the minimum is inactive.
limits user_limits(const parameter_t& p) { return {free_of(p).user_min().limit, free_of(p).user_max().limit}; }
limits physical_limits(const parameter_t& p) {
    return {free_of(p).physical_min().limit, free_of(p).physical_max().limit};
}

TEST(free_parameter, a_named_parameter_starts_at_zero_within_tiny_limits) {
    const auto p = parameter_t::make_from_name("p");
    const auto& h = free_of(p);
    EXPECT_EQ(h.get_name(), "p");
    EXPECT_EQ(h.get_raw_value(), 0.0);
    EXPECT_EQ(h.get_scale(), 1.0);
    EXPECT_EQ(h.get_error(), 0.0);
    // Half the magnitude of 0 would leave an empty range, so a fixed 1e-8 on either side takes its
    // place.
    EXPECT_EQ(h.user_min().limit, -1e-8);
    EXPECT_EQ(h.user_max().limit, 1e-8);
    EXPECT_TRUE(h.user_min().active && h.user_max().active);
    // Unset physical limits are infinite and inactive, so they take no part in clamping.
    EXPECT_EQ(h.physical_min().limit, -inf);
    EXPECT_EQ(h.physical_max().limit, inf);
    EXPECT_FALSE(h.physical_min().active || h.physical_max().active);
    EXPECT_TRUE(h.is_independent());
    EXPECT_TRUE(h.is_visible());
}

TEST(free_parameter, initial_limits_are_half_the_magnitude_around_the_value) {
    // Above 2^-52 in magnitude the limits are v - |v| / 2 and v + |v| / 2: 4 gives [2, 6] and -4
    // gives [-6, -2], still in rising order. Smaller values fall back to 1e-8 on either side, and
    // so does NaN, for which no comparison with the threshold is true.
    const struct {
        double value, min, max;
        bool max_active;
    } cases[] = {
        {4.0, 2.0, 6.0, true},
        {-4.0, -6.0, -2.0, true},
        {1e-17, -1e-8, 1e-8, true},
        // 2^-52 itself is not above the threshold; the next double is.
        {0x1p-52, -1e-8, 1e-8, true},
        {std::nextafter(0x1p-52, 1.0), 0.5 * std::nextafter(0x1p-52, 1.0), 1.5 * std::nextafter(0x1p-52, 1.0), true},
        {nan, -1e-8, 1e-8, true},
        // The upper limit overflows: infinite and inactive.
        {1.5e308, 0.75e308, inf, false},
    };
    for (const auto& c : cases) {
        const auto p = make_parameter("p", c.value);
        const auto [min, max] = user_limits(p);
        EXPECT_EQ(min, c.min) << c.value;
        EXPECT_EQ(max, c.max) << c.value;
        // For 1.5e308 the upper limit would be 2.25e308, more than a double holds; the resulting
        // infinity counts as no limit.
        EXPECT_EQ(free_of(p).user_max().active, c.max_active) << c.value;
    }
}

TEST(free_parameter, set_value_clamps_into_the_limits_and_flags_the_hit) {
    auto p = make_parameter("p", 4.0);
    const event_log log(p);
    // Clamping is not a failure: the call returns true although 6 was stored instead of 10.
    EXPECT_TRUE(p.getp()->set_value(10.0, false, false));
    EXPECT_EQ(p.getp()->get_raw_value(), 6.0);
    EXPECT_TRUE(free_of(p).hit_max());
    EXPECT_FALSE(free_of(p).hit_min());
    // The flags describe the latest write, so hitting the minimum also clears the earlier hit of
    // the maximum.
    p.getp()->set_value(-1.0, false, false);
    EXPECT_EQ(p.getp()->get_raw_value(), 2.0);
    EXPECT_TRUE(free_of(p).hit_min());
    EXPECT_FALSE(free_of(p).hit_max());

    // With the second argument true the limits are ignored: 10 is stored as it is and both flags
    // are cleared.
    p.getp()->set_value(10.0, true, false);
    EXPECT_EQ(p.getp()->get_raw_value(), 10.0);
    EXPECT_FALSE(free_of(p).hit_min() || free_of(p).hit_max());
    // The third argument true keeps the write silent, hence three events for four changes.
    p.getp()->set_value(3.0, false, true);
    EXPECT_EQ(log.events, (std::vector<int>{101, 101, 101}));
}

TEST(free_parameter, physical_limits_clamp_a_bounded_value_after_the_user_limits) {
    auto p = make_parameter("p", 4.0);
    // The user limits [2, 6] stay as they were and allow 2.5; the physical minimum does not.
    p.getp()->set_physical_limits(3.0, 10.0);
    // 2.5 passes the user limits [2, 6] and is then raised to the physical minimum 3. The same
    // hit_min flag reports a hit on either kind of limit.
    p.getp()->set_value(2.5, false, false);
    EXPECT_EQ(p.getp()->get_raw_value(), 3.0);
    EXPECT_TRUE(free_of(p).hit_min());
}

TEST(free_parameter, setting_the_stored_value_changes_nothing) {
    auto p = make_parameter("p", 4.0);
    p.getp()->set_value(10.0, false, false);
    // Attached after the first write, which was clamped from 10 to 6, so that write's event is not
    // in the log.
    const event_log log(p);
    // 6 is already stored: the call succeeds, sends nothing and leaves the hit flag of the earlier
    // clamp in place.
    EXPECT_TRUE(p.getp()->set_value(6.0, false, false));
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(free_of(p).hit_max());
}

// A change is an exact comparison: an absolute threshold of 2^-52 would swallow every write to a
// parameter whose values are that small.
TEST(free_parameter, values_far_below_the_double_epsilon_can_be_set) {
    auto p = parameter_t::make_from_name("tiny");
    const event_log log(p);
    EXPECT_TRUE(p.getp()->set_value(1e-17, false, false));
    EXPECT_EQ(p.getp()->get_raw_value(), 1e-17);
    // The step is 5e-18, far below 2^-52, and still counts as a change with its own event.
    p.getp()->set_value(1.5e-17, false, false);
    EXPECT_EQ(p.getp()->get_raw_value(), 1.5e-17);
    EXPECT_EQ(log.events, (std::vector<int>{101, 101}));
    // A value that the limit moves by far less than 2^-52 is still a hit.
    p.getp()->set_value(std::nextafter(1e-8, 1.0), false, false);
    EXPECT_EQ(p.getp()->get_raw_value(), 1e-8);
    EXPECT_TRUE(free_of(p).hit_max());
}

TEST(free_parameter, set_limits_pulls_the_value_in_with_100_then_101) {
    auto p = make_parameter("p", 4.0);
    const event_log log(p);
    // The value 4 lies above the new maximum and is pulled down to 2. The event for the limits
    // comes before the one for the value.
    EXPECT_TRUE(p.getp()->set_limits(1.0, 2.0));
    EXPECT_EQ(p.getp()->get_raw_value(), 2.0);
    EXPECT_EQ(log.events, (std::vector<int>{100, 101}));
    // A value already inside: 100 only.
    p.getp()->set_limits(0.0, 3.0);
    EXPECT_EQ(log.events, (std::vector<int>{100, 101, 100}));
}

TEST(free_parameter, refused_limits_say_why_and_change_nothing) {
    auto p = make_parameter("p", 4.0);
    // Done before the log is attached, so the log holds nothing but what the refused calls might
    // send.
    p.getp()->set_physical_limits(0.0, 10.0);
    auto* h = p.getp();
    // All rows act on one parameter with user limits [2, 6] and physical limits [0, 10]. A call
    // that changed something would show up in later messages, which quote these numbers. Equal
    // limits and NaN are refused like reversed ones, because the minimum must be strictly less
    // than the maximum. A limit in proper order can still fail against the physical range, as -0.5
    // does below 0.
    const struct {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { h->set_limits(5, 5); }, "Minimum limit 5.000000 must be less than maximum limit 5.000000"},
        {[&] { h->set_limits(nan, 5); }, "Minimum limit nan must be less than maximum limit 5.000000"},
        {[&] { h->set_limits(-1, 5); },
         "User boundaries [-1.000000, 5.000000] must be within physical boundaries [0.000000, 10.000000]"},
        {[&] { h->set_min(6); }, "Minimum limit 6.000000 must be less than maximum limit 6.000000"},
        {[&] { h->set_min(inf); }, "Minimum limit inf must be less than maximum limit 6.000000"},
        {[&] { h->set_min(-0.5); },
         "Minimum limit -0.500000 must be greater than or equal to physical minimum 0.000000"},
        {[&] { h->set_max(1.5); }, "Maximum limit 1.500000 must be greater than minimum limit 2.000000"},
        {[&] { h->set_max(11); }, "Maximum limit 11.000000 must be less than or equal to physical maximum 10.000000"},
        {[&] { h->set_physical_limits(3, 3); },
         "Physical minimum limit 3.000000 must be less than physical maximum limit 3.000000"},
    };
    const event_log log(p);
    for (const auto& c : cases) EXPECT_EQ(error_of(c.call), c.message);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(user_limits(p).min, 2.0);
    EXPECT_EQ(user_limits(p).max, 6.0);
    EXPECT_EQ(h->get_raw_value(), 4.0);
}

TEST(free_parameter, an_infinite_minimum_makes_the_limit_inactive) {
    auto p = make_parameter("p", 4.0);
    // Negative infinity is accepted as "no minimum", while positive infinity is refused in the
    // test above for not being below the maximum.
    EXPECT_TRUE(p.getp()->set_min(-inf));
    EXPECT_FALSE(free_of(p).user_min().active);
    // Without an active minimum the range is centred on the value the limits were first set at.
    EXPECT_EQ(p.getp()->get_min(false), 2.0);
    // The 2.0 that get_min() reports in place of the missing minimum does not bound writes: -100
    // is stored unclamped.
    p.getp()->set_value(-100.0, false, false);
    EXPECT_EQ(p.getp()->get_raw_value(), -100.0);
}

TEST(free_parameter, scale_applies_to_the_value_and_the_scaled_limits) {
    auto p = make_parameter("p", 3.0);
    // The limits are stored unscaled as [1.5, 4.5]. With scale 2, get_value() gives 3 * 2 = 6, and
    // the argument true asks for limits multiplied the same way, 3 and 9.
    p.getp()->set_scale(2.0);
    EXPECT_EQ(p.getp()->get_value(), 6.0);
    EXPECT_EQ(p.getp()->get_min(true), 3.0);
    EXPECT_EQ(p.getp()->get_max(true), 9.0);
    EXPECT_EQ(p.getp()->get_min(false), 1.5);
}

TEST(free_parameter, physical_limits_leave_the_user_limits_or_pull_their_own_side) {
    auto p = make_parameter("p", 0.0);
    // Starting at 0 leaves a range of only 1e-8 on either side, so it is widened first to reach
    // past the physical limits set next.
    p.getp()->set_limits(-5.0, 5.0);
    // Setting both physical limits at once leaves the user limits alone, even where they stick
    // out: the user minimum stays at -5 below the physical 0.
    p.getp()->set_physical_limits(0.0, 10.0);
    EXPECT_EQ(user_limits(p).min, -5.0);
    EXPECT_EQ(user_limits(p).max, 5.0);
    EXPECT_EQ(physical_limits(p).min, 0.0);

    auto q = make_parameter("q", 0.0);
    q.getp()->set_limits(-5.0, 5.0);
    const event_log log(q);
    // The one-sided setter behaves differently from the pair: it moves the user minimum from -5 up
    // to 0.
    EXPECT_TRUE(q.getp()->set_physical_min(0.0));
    EXPECT_EQ(user_limits(q).min, 0.0);
    EXPECT_EQ(user_limits(q).max, 5.0);
    // No 101 here, because the value 0 still lies within the new range [0, 5].
    EXPECT_EQ(log.events, (std::vector<int>{100}));
    EXPECT_TRUE(q.getp()->set_physical_max(4.0));
    EXPECT_EQ(user_limits(q).max, 4.0);
    // At or beyond the other physical limit: refused without an error.
    EXPECT_FALSE(q.getp()->set_physical_min(4.0));
    EXPECT_FALSE(q.getp()->set_physical_max(0.0));
    // The refused calls would have made the physical range [4, 4] or [0, 0]; the stored minimum is
    // still 0.
    EXPECT_EQ(physical_limits(q).min, 0.0);
}

TEST(free_parameter, a_physical_limit_pulls_the_value_with_it) {
    auto p = make_parameter("p", 4.0);
    const event_log log(p);
    // One call moves two things: the user minimum goes from 2 to 5, and the value 4, now below it,
    // follows to 5. The limits event comes first again.
    EXPECT_TRUE(p.getp()->set_physical_min(5.0));
    EXPECT_EQ(user_limits(p).min, 5.0);
    EXPECT_EQ(p.getp()->get_raw_value(), 5.0);
    EXPECT_EQ(log.events, (std::vector<int>{100, 101}));
}

// A physical limit that would carry its side of the user limits past the other side is refused:
// user limits [8, 6] would make every clamp and every random draw meaningless.
TEST(free_parameter, a_physical_limit_never_reverses_the_user_limits) {
    auto p = make_parameter("p", 4.0);
    const event_log log(p);
    EXPECT_EQ(error_of([&] { p.getp()->set_physical_min(8.0); }),
              "Physical minimum limit 8.000000 must be less than maximum limit 6.000000");
    // Equality is refused too, since user limits [6, 6] would leave no range to move in.
    EXPECT_EQ(error_of([&] { p.getp()->set_physical_min(6.0); }),
              "Physical minimum limit 6.000000 must be less than maximum limit 6.000000");
    EXPECT_EQ(error_of([&] { p.getp()->set_physical_max(1.0); }),
              "Physical maximum limit 1.000000 must be greater than minimum limit 2.000000");
    // The checks come before any change: neither the physical limits nor the user limits nor the
    // value moved, and no event went out.
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(user_limits(p).min, 2.0);
    EXPECT_EQ(user_limits(p).max, 6.0);
    EXPECT_EQ(physical_limits(p).min, -inf);
    EXPECT_EQ(physical_limits(p).max, inf);
    EXPECT_EQ(p.getp()->get_raw_value(), 4.0);
}

// A NaN physical limit would be stored as an active limit that no value can satisfy.
TEST(free_parameter, a_nan_physical_limit_is_refused) {
    auto p = make_parameter("p", 4.0);
    auto* h = p.getp();
    const event_log log(p);
    // The one-sided setters have a message of their own for NaN; set_physical_limits reports it
    // through its ordering message instead, as the next test shows.
    EXPECT_EQ(error_of([&] { h->set_physical_min(nan); }), "Physical minimum limit must not be NaN");
    EXPECT_EQ(error_of([&] { h->set_physical_max(nan); }), "Physical maximum limit must not be NaN");
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(free_of(p).physical_min().active || free_of(p).physical_max().active);
    // 5 lies within [2, 6] and is stored unchanged, so no trace of the refused NaN takes part in
    // clamping.
    h->set_value(5.0, false, false);
    EXPECT_EQ(h->get_raw_value(), 5.0);
}

// Both limits at once: a pair that is not strictly increasing, a NaN on either side included, is
// refused with one message naming both numbers as "%f" prints them.
TEST(free_parameter, physical_limits_not_in_increasing_order_are_refused_with_both_numbers) {
    // The rows cover NaN on either side and on both, equal numbers, reversed numbers and two equal
    // infinities; none of these satisfies min < max.
    const struct {
        double min, max;
        const char* message;
    } cases[] = {
        {nan, 1.0, "Physical minimum limit nan must be less than physical maximum limit 1.000000"},
        {0.0, nan, "Physical minimum limit 0.000000 must be less than physical maximum limit nan"},
        {nan, nan, "Physical minimum limit nan must be less than physical maximum limit nan"},
        {1.0, 1.0, "Physical minimum limit 1.000000 must be less than physical maximum limit 1.000000"},
        {2.5, -1.0, "Physical minimum limit 2.500000 must be less than physical maximum limit -1.000000"},
        {inf, inf, "Physical minimum limit inf must be less than physical maximum limit inf"},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh parameter, because the accepted pair at the end of the loop
        // changes its limits and value.
        auto p = make_parameter("p", 4.0);
        auto* h = p.getp();
        const event_log log(p);
        EXPECT_EQ(error_of([&] { h->set_physical_limits(c.min, c.max); }), c.message);
        EXPECT_TRUE(log.events.empty()) << c.message;
        EXPECT_EQ(physical_limits(p).min, -inf) << c.message;
        EXPECT_EQ(physical_limits(p).max, inf) << c.message;
        EXPECT_FALSE(free_of(p).physical_min().active || free_of(p).physical_max().active) << c.message;
        EXPECT_EQ(user_limits(p).min, 2.0) << c.message;
        EXPECT_EQ(user_limits(p).max, 6.0) << c.message;
        EXPECT_EQ(h->get_raw_value(), 4.0) << c.message;
        // Still usable: a proper pair is taken and pulls the value in.
        EXPECT_TRUE(h->set_physical_limits(0.0, 3.0)) << c.message;
        // The value 4 exceeds the new physical maximum 3 and is brought down to it.
        EXPECT_EQ(h->get_raw_value(), 3.0) << c.message;
    }
}

TEST(free_parameter, fixing_zeroes_the_error_until_freed) {
    auto p = make_parameter("p", 4.0);
    p.getp()->set_error(0.5);
    // Fixing clears the stored error of 0.5, and while the parameter stays fixed the next
    // set_error has no effect.
    p.getp()->set_fixed(true);
    EXPECT_EQ(p.getp()->get_error(), 0.0);
    p.getp()->set_error(0.3);
    EXPECT_EQ(p.getp()->get_error(), 0.0);
    p.getp()->set_fixed(false);
    p.getp()->set_error(0.3);
    EXPECT_EQ(p.getp()->get_error(), 0.3);
    // A fixed parameter still accepts values.
    p.getp()->set_fixed(true);
    // Being fixed does not block a direct write; randomize_parameter, tested below, does leave
    // fixed parameters alone.
    p.getp()->set_value(5.0, false, false);
    EXPECT_EQ(p.getp()->get_raw_value(), 5.0);
}

TEST(free_parameter, descriptive_fields_change_without_events) {
    auto p = make_parameter("p", 4.0);
    const event_log log(p);
    auto* h = p.getp();
    // None of the setters from here to set_text sends an event, so a subscriber that needs these
    // fields has to read them itself.
    h->set_scale(2.0);
    h->set_error(0.1);
    h->set_fixed(true);
    h->set_flag(true);
    h->set_factor(3.0);
    h->set_name("q");
    h->set_note("note");
    h->set_text("text");
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(h->get_name(), "q");
    EXPECT_EQ(h->get_note(), "note");
    EXPECT_EQ(h->get_text(), "text");
    EXPECT_TRUE(h->get_flag());
    EXPECT_EQ(h->get_factor(), 3.0);
    // The second argument true suppresses the event; the same call with false sends 101.
    h->set_raw_value(100.0, true);
    EXPECT_TRUE(log.events.empty());
    h->set_raw_value(100.0, false);
    EXPECT_EQ(log.events, (std::vector<int>{101}));
}

TEST(free_parameter, a_clone_copies_all_but_the_note_and_the_subscribers) {
    auto p = make_parameter("p", 4.0);
    auto* h = p.getp();
    h->set_note("note");
    h->set_text("text");
    h->set_scale(2.0);
    h->set_visible(false);
    // Clamped to 6 with hit_max set, so the clone has a value and a flag that differ from those of
    // a new parameter.
    h->set_value(10.0, false, false);
    int heard = 0;
    // Bound before cloning: had the clone taken over its subscribers, the write to the clone below
    // would raise heard.
    const auto watch = p.bind(ulvane::core::value_changed_event, [&] { ++heard; });
    // The unique_ptr takes ownership of the clone, which lives apart from any parameter_t.
    const std::unique_ptr<parameter_h> copy(free_of(p).clone());
    EXPECT_EQ(copy->get_note(), "");
    EXPECT_EQ(copy->get_text(), "text");
    EXPECT_EQ(copy->get_scale(), 2.0);
    EXPECT_EQ(copy->get_raw_value(), 6.0);
    EXPECT_TRUE(copy->hit_max());
    EXPECT_FALSE(copy->is_visible());
    EXPECT_EQ(copy->user_min().limit, 2.0);
    // 3 differs from the copied 6, so this is a real change; the original still holds 6 and its
    // subscriber hears nothing.
    copy->set_value(3.0, false, false);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(h->get_raw_value(), 6.0);
}

TEST(free_parameter, randomize_draws_within_the_user_limits) {
    auto p = make_parameter("p", 4.0);
    const event_log log(p);
    randomize_parameter(p, 12345);
    const double first = p.getp()->get_raw_value();
    // The draw is half open, [2, 6): the minimum can occur, the maximum cannot.
    EXPECT_GE(first, 2.0);
    EXPECT_LT(first, 6.0);
    EXPECT_EQ(log.events, (std::vector<int>{101}));
    // A draw with another seed comes between the two equal ones, which shows that the result
    // depends on the seed and not on earlier draws or the current value.
    randomize_parameter(p, 99);
    randomize_parameter(p, 12345);
    EXPECT_EQ(p.getp()->get_raw_value(), first);

    auto fixed = make_parameter("fixed", 4.0);
    fixed.getp()->set_fixed(true);
    // Fixed parameters are skipped, so the value stays exactly 4.
    randomize_parameter(fixed, 12345);
    EXPECT_EQ(fixed.getp()->get_raw_value(), 4.0);
}

TEST(free_parameter, a_random_value_is_still_clamped_by_the_physical_limits) {
    auto p = make_parameter("p", 4.0);
    // With the minimum inactive, the draw takes its lower end from the substitute 2.0 that
    // get_min() reports.
    p.getp()->set_min(-inf);
    p.getp()->set_physical_limits(5.5, 10.0);
    // Unset user minimum: the draw is in [2, 6), then physics clamps it to at least 5.5.
    for (int seed = 0; seed < 20; ++seed) {
        // Draws below 5.5, seven eighths of [2, 6), end up at exactly 5.5. The user maximum 6
        // still caps the rest, although the physical maximum is 10. Twenty seeds make it very
        // likely that clamping takes place.
        randomize_parameter(p, seed);
        EXPECT_GE(p.getp()->get_raw_value(), 5.5);
        EXPECT_LT(p.getp()->get_raw_value(), 6.0);
    }
}

}  // namespace
