/*
 * Checks how a roughness handle exposes its three parameters, reports changes, copies itself,
 * walks its children and passes through an archive. The tests build their samples from a sigma
 * they hold themselves, so changing that sigma afterwards shows what is shared and what was
 * copied. Identity is compared with same_object, since equal values alone would not tell a shared
 * parameter from a copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "scattering/layer/samples.h"
#include "support/archive_bytes.h"

namespace {

using namespace test_samples;
namespace sz = ulvane::core::serialization;

class roughness_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_sample_test_classes(); }
};

const ulvane::scattering::roughness::abc_roughness_i& impl(const roughness_t& r) { return *r.getp(); }

TEST_F(roughness_test, getters_read_the_three_parameters_and_a_change_travels_as_101) {
    const parameter_t sigma = free_parameter(3.0, "sigma");
    const roughness_t r = roughness(sigma);
    EXPECT_EQ(impl(r).get_sigma(), 3.0);
    EXPECT_EQ(impl(r).get_param2(), 0.5);
    EXPECT_EQ(impl(r).get_param3(), 0.25);
    // The log is attached before sigma changes, and the list must then hold exactly one entry, so
    // a second notification for the same change would fail the test too.
    event_log log(r);
    set(sigma, 4.0);
    EXPECT_EQ(impl(r).get_sigma(), 4.0);
    EXPECT_EQ(log.events, std::vector<int>{101});
}

TEST_F(roughness_test, clone_shares_a_free_sigma_and_copies_an_expression) {
    const parameter_t sigma = free_parameter(3.0, "sigma");
    const roughness_t free_one = roughness(sigma);
    const roughness_t free_clone(deep_copy, free_one);
    EXPECT_FALSE(same_object(free_clone, free_one));
    set(sigma, 5.0);
    EXPECT_EQ(impl(free_clone).get_sigma(), 5.0);

    // Sigma is 5 here, so the product is 10. Setting sigma to 1.5 below must give 1.5 · 2 = 3 in
    // the clone: its expression is a new object, but the free factor inside is still the caller's
    // sigma.
    const parameter_t doubled = ulvane::core::make_multiply_parameter(sigma, parameter_t::make_from_value(2.0));
    const roughness_t expression_one = roughness(doubled);
    const roughness_t expression_clone(deep_copy, expression_one);
    // Takes sigma as the first parameter met at depth 1; the cast passes over the roughness handle
    // itself, and at() throws if no parameter was visited.
    const auto sigma_member = [](const roughness_t& r) {
        std::vector<parameter_t> members;
        roughness_t(r).visit_entities(
            [&](roughness_t::entity_interface_type* e) {
                if (auto* p = dynamic_cast<parameter_t*>(e)) members.push_back(*p);
            },
            1);
        return members.at(0);
    };
    EXPECT_FALSE(same_object(sigma_member(expression_clone), sigma_member(expression_one)));
    set(sigma, 1.5);
    EXPECT_EQ(impl(expression_clone).get_sigma(), 3.0);
}

TEST_F(roughness_test, children_are_the_three_parameters_at_depth_zero_and_all_levels_below) {
    const roughness_t r =
        roughness(ulvane::core::make_multiply_parameter(free_parameter(1.0, "a"), free_parameter(2.0, "b")));
    const auto count = [&](int depth) {
        int visited = 0;
        roughness_t(r).visit_entities([&](roughness_t::entity_interface_type*) { ++visited; }, depth);
        return visited;
    };
    // The handle itself, then σ (an expression of two free parameters), p2 and p3.
    EXPECT_EQ(count(1), 4);
    // Without the depth limit the two factors of σ join the four: 4 + 2 = 6.
    EXPECT_EQ(count(-1), 6);
}

TEST_F(roughness_test, save_and_load_keep_values_the_setting_and_a_shared_sigma) {
    const parameter_t sigma = free_parameter(2.5, "sigma");
    const roughness_t a = roughness(sigma), b = roughness(sigma);
    const std::string bytes = archive_bytes::write([&](auto& ar) {
        sz::save_roughness_t(ar, a);
        sz::save_roughness_t(ar, b);
    });
    roughness_t a2, b2;
    archive_bytes::read(bytes, [&](auto& ar) {
        sz::load_roughness_t(ar, a2);
        sz::load_roughness_t(ar, b2);
    });
    EXPECT_EQ(impl(a2).get_sigma(), 2.5);
    EXPECT_EQ(impl(a2).get_param2(), 0.5);
    EXPECT_EQ(impl(b2).get_param3(), 0.25);
    std::vector<double> settings;
    a2.visit_settings(
        [&](setting_t& s) {
            // Settings of other types are skipped, so back() is the last one holding a double.
            if (const auto value = s.getp()->get_value(); std::holds_alternative<double>(value))
                settings.push_back(std::get<double>(value));
        },
        0);
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(settings.back(), 7.0);
    std::vector<parameter_t> members;
    for (const roughness_t* r : {&a2, &b2})
        roughness_t(*r).visit_entities(
            [&](roughness_t::entity_interface_type* e) {
                if (auto* p = dynamic_cast<parameter_t*>(e)) members.push_back(*p);
            },
            1);
    // a2 gives entries 0 to 2 and b2 entries 3 to 5, so 0 and 3 are the two sigmas, and 1 and 4
    // the two second parameters.
    EXPECT_TRUE(same_object(members.at(0), members.at(3)));
    EXPECT_FALSE(same_object(members.at(1), members.at(4)));
}

}  // namespace
