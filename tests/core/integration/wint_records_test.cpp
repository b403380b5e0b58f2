// Every weighted-integral class, built from members: its record carries its registered name,
// loads back into a node that gives the same value with its carrier hidden and shared by the
// integrand and the weight again, and is written again byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/integration/wint_fixture.h"
#include "core/serialization/registered_names.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace wint_fixture;
namespace se = ulvane::core::serialization;

// The value with every variable at 1.5.
template <class Node, class H>
double value_of(H& h) {
    if constexpr (std::is_same_v<H, P>)
        return h.getp()->get_value();
    else
        return std::abs(h.getp()->evaluate_with(std::vector<double>(h.getp()->get_variables().size(), 1.5)));
}

bool hidden(const variable_t& v) { return !v.visible(); }
bool hidden(const P& p) { return !p.getp()->is_visible(); }

// Whether the expression reads the carrier: the same value cell, or the same parameter.
template <class E, class V>
bool reads(E e, const V& carrier) {
    bool found = false;
    if constexpr (std::is_same_v<V, variable_t>)
        e.getp()->visit_variables([&](variable_t& v) { found = found || v.same_as(carrier); }, true);
    else
        e.visit_parameters([&](P& p) { found = found || p.get_hash_int() == carrier.get_hash_int(); }, true);
    return found;
}

template <class Node>
void round_trip(const std::string& name) {
    SCOPED_TRACE(name);
    variable_t y("y");
    const auto x = quantity<typename Node::quantity_type>(0.0);
    using E = typename Node::integrand_type;
    auto [a, b] = limits<typename Node::limit_type>(y);
    auto h = weighted<Node>(expression<E>(x, y, false), expression<E>(x, y, false), x, a, b, tolerances(1e-12, 1e-12));
    const double value = value_of<Node>(h);
    const std::string bytes = saved_handle(h);
    EXPECT_EQ(first_class_name(bytes), name);
    auto back = loaded_handle<decltype(h)>(bytes);
    EXPECT_EQ(value_of<Node>(back), value);
    EXPECT_EQ(archive_bytes::hex(saved_handle(back)), archive_bytes::hex(bytes));

    const auto& node = node_of<Node>(back);
    EXPECT_TRUE(hidden(node.carrier()));
    EXPECT_TRUE(reads(node.integrand(), node.carrier()));
    EXPECT_TRUE(reads(node.weight(), node.carrier()));
}

#define ULVANE_WINT_TEST_ROW(kind, prefix, N) {prefix #N "_h", &round_trip<kind(N)>},
const std::map<std::string, void (*)(const std::string&)> round_trips{ULVANE_WINT_CLASSES(ULVANE_WINT_TEST_ROW)};
#undef ULVANE_WINT_TEST_ROW

TEST(wint_records, every_weighted_integral_class_round_trips_under_its_registered_name) {
    ulvane::registry::register_startup_classes();
    std::size_t checked = 0;
    for (std::string_view name : registered_names::families[8].names) {
        if (!name.starts_with("wint_")) continue;
        const auto row = round_trips.find(std::string(name));
        ASSERT_NE(row, round_trips.end()) << name;
        row->second(std::string(name));
        ++checked;
    }
    EXPECT_EQ(checked, 32u);
    EXPECT_EQ(round_trips.size(), 32u);
}

}  // namespace
