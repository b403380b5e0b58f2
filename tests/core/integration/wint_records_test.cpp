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

template <class V>
V quantity() {
    if constexpr (std::is_same_v<V, variable_t>)
        return variable_t("x");
    else
        return free_parameter("x", 0.0);
}
R as_functor(const variable_t& x) { return identity(x); }
R as_functor(const P& x) { return of_parameter(x); }

// The quantity times a variable y (a free parameter k for a parameter expression), in the
// expression type E; complex expressions carry a factor 1 + 2i.
template <class E, class V>
E expression(const V& x, const variable_t& y) {
    if constexpr (std::is_same_v<E, P>) {
        return x * free_parameter("k", 3.0);
    } else {
        R real = as_functor(x) * identity(y);
        if constexpr (std::is_same_v<E, C>)
            return constant(complex(1.0, 2.0)) * real;
        else
            return real;
    }
}

template <class L>
std::pair<L, L> limits(const variable_t& y) {
    if constexpr (std::is_same_v<L, P>)
        return {P::make_from_value(0.0), free_parameter("b", 2.0)};
    else
        return {constant(0.0), identity(y)};
}

// The value with every variable at 1.5. The node reports the caller's variable among its own
// variables, but evaluation does not take it as an argument.
template <class Node, class H>
double value_of(H& h) {
    if constexpr (std::is_same_v<H, P>) {
        return h.getp()->get_value();
    } else {
        std::size_t count = h.getp()->get_variables().size();
        if constexpr (std::is_same_v<typename Node::quantity_type, variable_t>) --count;
        return std::abs(h.getp()->evaluate_with(std::vector<double>(count, 1.5)));
    }
}

template <class H>
std::string saved_handle(const H& h) {
    if constexpr (std::is_same_v<H, P>)
        return archive_bytes::write([&](auto& ar) { se::save_parameter_t(ar, h); });
    else
        return saved(h);
}
template <class H>
H loaded_handle(const std::string& bytes) {
    if constexpr (std::is_same_v<H, P>) {
        P back;
        archive_bytes::read(bytes, [&](auto& ar) { se::load_parameter_t(ar, back); });
        return back;
    } else {
        return loaded<H>(bytes);
    }
}

bool hidden(const variable_t& v) { return !v.visible(); }
bool hidden(const P& p) { return !p.getp()->is_visible(); }

// Whether the expression reads the carrier: the same value cell, or the same parameter.
template <class E, class V>
bool reads(E expression, const V& carrier) {
    bool found = false;
    if constexpr (std::is_same_v<V, variable_t>)
        expression.getp()->visit_variables([&](variable_t& v) { found = found || v.same_as(carrier); }, true);
    else
        expression.visit_parameters([&](P& p) { found = found || p.get_hash_int() == carrier.get_hash_int(); }, true);
    return found;
}

template <class Node>
void round_trip(const std::string& name) {
    SCOPED_TRACE(name);
    variable_t y("y");
    const auto x = quantity<typename Node::quantity_type>();
    using E = typename Node::integrand_type;
    auto [a, b] = limits<typename Node::limit_type>(y);
    auto h = weighted<Node>(expression<E>(x, y), expression<E>(x, y), x, a, b, tolerances(1e-12, 1e-12));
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
