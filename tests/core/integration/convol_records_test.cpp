// Every convolution class of the family's table, built from members: its record carries its
// registered name, loads back into a node whose carriers are the very ones its f and g read and
// which gives the same value, also at a new point, and is written again byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/integration/convol_fixture.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace convol_fixture;
// Whether the operand reads the carrier: the same value cell, or the same parameter.
template <class E>
bool reads(E operand, const variable_t& carrier) {
    bool found = false;
    operand.getp()->visit_variables([&](variable_t& v) { found = found || v.same_as(carrier); }, true);
    return found;
}
template <class E>
bool reads(E operand, const P& carrier) {
    bool found = false;
    operand.visit_parameters([&](P& p) { found = found || p.getp() == carrier.getp(); }, true);
    return found;
}

// The value after the point moved to 0.25.
template <class Node, class H>
auto value_at_new_point(H& h) {
    auto& node = node_of<Node>(h);
    if constexpr (std::is_same_v<typename Node::point_type, variable_t>) {
        node.point().set_value(0.25);
        return value_of(h);
    } else {
        P x = node.point();
        x.getp()->set_raw_value(0.25, false);
        return value_of(h);
    }
}

template <class Node>
void round_trip(const std::string& name) {
    SCOPED_TRACE(name);
    using Var = typename Node::point_type;
    const Var t = argument<Var>();
    auto h =
        convolution<Node>(gaussian_of<typename Node::first_type>(t), gaussian_of<typename Node::second_type>(t, 2.0), t,
                          quantity<Var>(1.0), -2.0, 3.0, tolerances(1e-12, 1e-12));
    const auto value = value_of(h);
    const std::string bytes = saved_handle(h);
    EXPECT_EQ(first_class_name(bytes), name);
    auto back = loaded_handle<decltype(h)>(bytes);
    const Node& node = node_of<Node>(back);
    EXPECT_TRUE(reads(node.first(), node.tau()));
    EXPECT_TRUE(reads(node.second(), node.x_internal()));
    EXPECT_FALSE(node.ok());
    EXPECT_EQ(value_of(back), value);
    EXPECT_EQ(archive_bytes::hex(saved_handle(back)), archive_bytes::hex(bytes));
    EXPECT_EQ(value_at_new_point<Node>(back), value_at_new_point<Node>(h));
}

class convol_records_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

TEST_F(convol_records_test, every_class_round_trips) {
#define ULVANE_CONVOL_CASE(kind, prefix, N) round_trip<kind(N)>(prefix #N "_handler");
    ULVANE_CONVOL_CLASSES(ULVANE_CONVOL_CASE)
#undef ULVANE_CONVOL_CASE
}

}  // namespace
