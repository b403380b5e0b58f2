// Every adaptive Gauss-Kronrod integral and numerical-derivative class, built from members with
// a small integrand: its record carries its registered name, loads back into a node that gives
// the same value, and is written again byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/integration/integral_fixture.h"
#include "core/serialization/registered_names.h"
#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace integral_fixture;
namespace dv = ulvane::core::derivative;
namespace se = ulvane::core::serialization;

// The value at 1.5 for every variable of the node.
double real_value(R& h) { return h.getp()->evaluate_with(std::vector<double>(h.get_variables().size(), 1.5)); }
// Taking the modulus lets check_round_trip hold a double for complex handles too.
double real_value(C& h) {
    return std::abs(h.getp()->evaluate_with(std::vector<double>(h.get_variables().size(), 1.5)));
}
// A parameter carries its own value, so there are no variables to fill in.
double real_value(P& h) { return h.getp()->get_value(); }

// The value is taken before saving and compared exactly with that of the loaded node. Saving the
// loaded node again must reproduce the record; hex text keeps a mismatch readable.
template <class H>
void check_round_trip(H h, const std::string& name) {
    SCOPED_TRACE(name);
    const double value = real_value(h);
    const std::string bytes = saved_handle(h);
    EXPECT_EQ(first_class_name(bytes), name);
    H back = loaded_handle<H>(bytes);
    EXPECT_EQ(real_value(back), value);
    EXPECT_EQ(archive_bytes::hex(saved_handle(back)), archive_bytes::hex(bytes));
}

// The same y goes into the integrand and, for functor limits, the upper limit. With y = 1.5 a real
// integrand x * y over [0, 1.5] gives 1.5 * 1.125 = 1.6875.
template <class Node>
void integral_round_trip(const std::string& name) {
    variable_t y("y");
    const auto x = quantity<typename Node::quantity_type>(0.0);
    auto [a, b] = limits<typename Node::limit_type>(y);
    auto h = integral<Node>(expression<typename Node::integrand_type>(x, y, false), x, a, b, tolerances(1e-12, 1e-12));
    // The integration variable is bound by the integral, so it must not show up among the
    // variables of the node.
    if constexpr (!std::is_same_v<decltype(h), P>) {
        for (const variable_t& v : h.get_variables()) EXPECT_NE(v.name(), "x") << name;
    }
    check_round_trip(h, name);
}

// The quantity enters squared, so the first derivative still depends on the point where it is
// taken.
template <class Node>
void derivative_round_trip(const std::string& name) {
    variable_t y("y");
    const auto x = quantity<typename Node::quantity_type>(0.7);
    using E = typename Node::expression_type;
    const setting_t estimate(
        std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("estimate", true, "", false));
    const setting_t max_error(
        std::make_unique<ulvane::core::entities::setting_h<setting_t, double>>("max", 0.0, "", false));
    E h = wrap<Node>(expression<E>(x, y, true), x, estimate, max_error);
    check_round_trip(h, name);
}

// The size is stringized and joined to the neighbouring literals, so a prefix "p_" with N = 21
// gives the key "p_21_handler". The trailing comma lets the rows follow one another in the
// initializer.
#define ULVANE_AGK_TEST_ROW(kind, prefix, N) {prefix #N "_handler", &integral_round_trip<kind(N)>},
#define ULVANE_NUMDERIV_TEST_ROW(type, name) {name, &derivative_round_trip<type>},
const std::map<std::string, void (*)(const std::string&)> round_trips{
    ULVANE_AGK_CLASSES(ULVANE_AGK_TEST_ROW) ULVANE_NUMDERIV_CLASSES(ULVANE_NUMDERIV_TEST_ROW)};
#undef ULVANE_NUMDERIV_TEST_ROW
#undef ULVANE_AGK_TEST_ROW

TEST(integral_records, every_integral_and_derivative_class_round_trips_under_its_registered_name) {
    // Registration comes before any row saves or loads a node.
    ulvane::registry::register_startup_classes();
    std::size_t checked = 0;
    for (const auto& family : registered_names::families) {
        if (family.number != 7 && family.number != 8) continue;
        for (std::string_view name : family.names) {
            if (family.number == 7 && !name.starts_with("agk_")) continue;
            const auto row = round_trips.find(std::string(name));
            // Must be an ASSERT: the next line dereferences row.
            ASSERT_NE(row, round_trips.end()) << name;
            row->second(std::string(name));
            ++checked;
        }
    }
    // The loop shows that each selected registered name has a row; the equal counts show that no
    // row is left over without such a name.
    EXPECT_EQ(checked, 43u);
    EXPECT_EQ(round_trips.size(), 43u);
}

}  // namespace
