// Filon node records: every class round-trips under its registered name from one table, in the
// registration order of the family's list, and a Filon base's class version stands once.
#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/integration/filon_fixture.h"
#include "core/serialization/registered_names.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace filon_fixture;

// Saves Filon integral nodes to bytes and loads them back, once for each class in a table, and
// measures how many bytes a second node adds behind a first. The table pairs a registered name
// with an instance of round_trip, which builds its node through sample_node. The startup classes
// are registered once, before the first test runs.
class filon_records_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

// Functor operands depend on y, parameter ones are free.
template <class H>
H operand_over(const variable_t& y, const std::string& name, double value) {
    // With y = 0.5 and value 1.5 the functor operand evaluates to 2.0, the parameter one to 1.5.
    if constexpr (std::is_same_v<H, P>)
        return free_parameter(name, value);
    else
        return constant(value) + identity(y);
}

template <class Node>
auto sample_node(const variable_t& x, const variable_t& y, const filon_settings_t& s) {
    using F = typename Node::integrand_type;
    F integrand;
    // The complex integrand leaves y out; the real one is exp(-xy), which decays over a half line
    // only while y is positive.
    if constexpr (Node::complex_integrand)
        integrand = constant(complex(1.0, 2.0)) * exp(constant(-1.0) * identity(x));
    else
        integrand = exp(constant(-1.0) * identity(x) * identity(y));
    const auto omega = operand_over<typename Node::omega_type>(y, "w", 1.5);
    if constexpr (Node::half_line) {
        // A half-line node takes no limits, so limit_type is named only in the branch discarded
        // here.
        return fourier<Node>(integrand, x, omega, s);
    } else {
        using L = typename Node::limit_type;
        return filon<Node>(integrand, x, operand_over<L>(y, "a", -0.5), operand_over<L>(y, "b", 1.0), omega, s);
    }
}

template <class Node>
void round_trip(const std::string& name) {
    SCOPED_TRACE(name);
    const variable_t x("x"), y("y");
    y.set_value(0.5);
    auto h = sample_node<Node>(x, y, filon_settings(1e-9, 30));
    const auto value = h.getp()->evaluate();
    EXPECT_TRUE(status(h).ok()) << status(h).message();
    const std::string bytes = saved(h);
    EXPECT_EQ(first_class_name(bytes), name);
    auto back = loaded<decltype(h)>(bytes);
    // These checks must precede the evaluation of the loaded node: they show that the success of h
    // did not travel with its record.
    EXPECT_EQ(status(back).message(), "");
    EXPECT_FALSE(status(back).ok());
    EXPECT_EQ(status(back).abserr(), 0.0);
    // Exact equality, with no tolerance: operands, settings and the value of y must all come back
    // unchanged.
    EXPECT_EQ(back.getp()->evaluate(), value);
    // The integration variable x must not show among the free ones; an empty list passes too.
    for (const variable_t& v : back.get_variables()) EXPECT_EQ(v.name(), "y");
    EXPECT_FALSE(node_of<Node>(back).variable().visible());
    EXPECT_EQ(archive_bytes::hex(saved(back)), archive_bytes::hex(bytes));
}

// Adjacent literals join, so N = 15 gives the prefix followed by 15_handler.
#define ULVANE_FILON_TEST_ROW(kind, prefix, N) {prefix #N "_handler", &round_trip<kind(N)>},
const std::vector<std::pair<std::string, void (*)(const std::string&)>> rows{
    ULVANE_FILON_CLASSES(ULVANE_FILON_TEST_ROW)};
#undef ULVANE_FILON_TEST_ROW

TEST_F(filon_records_test, every_class_round_trips_under_its_registered_name_in_the_family_order) {
    std::vector<std::string> listed;
    for (const auto& family : registered_names::families)
        if (family.number == 7)
            for (std::string_view name : family.names)
                if (name.starts_with("filon_")) listed.emplace_back(name);
    std::vector<std::string> table;
    for (const auto& [name, check] : rows) {
        table.push_back(name);
        check(name);
    }
    // Comparing whole vectors catches a missing, repeated or misplaced name.
    EXPECT_EQ(table, listed);
    // The fixed count catches a class dropped from both lists at once, which the comparison above
    // would let through.
    EXPECT_EQ(rows.size(), 76u);
}

// The second node of a base meets its base's class version known: its record is 4 bytes shorter
// than after a first node of another base, all else equal.
TEST_F(filon_records_test, the_base_class_version_is_written_once_for_two_nodes) {
    const variable_t x("x");
    const filon_settings_t s = filon_settings(1e-8);
    const auto limit = [](double v) { return P::make_from_value(v); };
    R same_base = filon<ULVANE_FILON_SIN_F_LIMP(15)>(identity(x), x, limit(0.0), limit(1.0), limit(2.0), s);
    R other_base = filon<ULVANE_FILON_SIN_F_LIMP_OMEGAF(15)>(identity(x), x, limit(0.0), limit(1.0), constant(2.0), s);
    // Differs from same_base in kernel and sample count, so only the base can be shared.
    R second = filon<ULVANE_FILON_COS_F_LIMP(7)>(identity(x), x, limit(0.0), limit(1.0), limit(3.0), s);
    const auto record_after = [&](const R& first) {
        namespace se = ulvane::core::serialization;
        // Subtracting this size leaves what the second node adds, whatever the first one costs.
        const std::string alone = archive_bytes::write([&](auto& ar) { se::save_functor_t(ar, first); });
        const std::string both = archive_bytes::write([&](auto& ar) {
            se::save_functor_t(ar, first);
            se::save_functor_t(ar, second);
        });
        R a, b;
        archive_bytes::read(both, [&](auto& ar) {
            se::load_functor_t(ar, a);
            se::load_functor_t(ar, b);
        });
        EXPECT_EQ(b.getp()->evaluate(), second.getp()->evaluate());
        return both.size() - alone.size();
    };
    EXPECT_EQ(record_after(other_base), record_after(same_base) + 4);
}

}  // namespace
