// The Filon integral base: its default state, its adaptors and its teardown, on one small node
// per base instance.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/integration/integral_fixture.h"
#include "ulvane/core/integration/abc_filon_f_h.h"

namespace {

using namespace integral_fixture;

// A node over the base that lets the test reach the base's members.
template <class Fn, class OmegaT>
class filon_probe_h final : public in::abc_filon_f_h<Fn, OmegaT, in::integration_workspace_t<1000>> {
    using base = in::abc_filon_f_h<Fn, OmegaT, in::integration_workspace_t<1000>>;

public:
    filon_probe_h() = default;
    // Returns null, so a probe must not go where it would be copied through `clone`; the tests
    // here hold each node by its own type.
    filon_probe_h* clone() const override { return nullptr; }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}

    // Sets the members directly and leaves the adaptors untouched, so these must look up integrand
    // and variable when they are called, not when the node is built.
    void take(Fn integrand, variable_t variable, OmegaT omega) {
        this->m_integrand = std::move(integrand);
        this->m_variable = std::move(variable);
        this->m_omega = std::move(omega);
    }
    // The adaptors at the one abscissa x.
    double real(double x) { return at(this->m_real_samples, x); }
    double imag(double x) { return at(this->m_imag_samples, x); }
    // `if constexpr` drops the branch not taken, so the deduced return type is double for a real
    // base and complex for the others, where two separate adaptor calls at the same x supply the
    // parts.
    auto value(double x) {
        if constexpr (std::is_same_v<typename base::value_type, double>)
            return real(x);
        else
            return complex(real(x), imag(x));
    }
    const in::integration_workspace_t<1000>& workspace() const { return this->m_workspace; }

private:
    // Calls the block adaptor with a block of one: a count of 1, then the addresses of a single
    // abscissa and a single result.
    static double at(const in::block_integrand_t& f, double x) {
        double y = 0.0;
        f(1, &x, &y);
        return y;
    }
};

template <class Node>
void expect_default_state(const Node& node) {
    EXPECT_TRUE(node.integrand().empty());
    EXPECT_EQ(node.variable().name(), "");
    EXPECT_TRUE(node.variable().visible());
    EXPECT_EQ(node.variable().value(), 0.0);
    EXPECT_TRUE(node.omega().empty());
    EXPECT_TRUE(node.tolerance().empty());
    EXPECT_TRUE(node.max_iterations().empty());
    EXPECT_EQ(node.message(), "");
    // Not ok together with an empty message is the state before any evaluation, not that of a
    // failed one.
    EXPECT_FALSE(node.ok());
    EXPECT_EQ(node.abserr(), 0.0);
    EXPECT_EQ(node.workspace().m_size, 0u);
    EXPECT_EQ(node.workspace().m_nrmax + node.workspace().m_maxerr + node.workspace().m_maximum_level, 0u);
    EXPECT_EQ(node.get_device(), "cpu");
}

TEST(abc_filon_f_h, every_base_instance_starts_with_empty_members_and_a_default_variable) {
    expect_default_state(filon_probe_h<C, P>());
    expect_default_state(filon_probe_h<R, P>());
    expect_default_state(filon_probe_h<R, R>());
}

TEST(abc_filon_f_h, the_adaptors_move_the_variable_and_answer_value_real_and_imaginary_part) {
    const variable_t t("t");
    filon_probe_h<C, P> complex_node;
    // The integrand is (2 - i) t, so t = 3 gives 6 - 3i, the real part at 0.5 is 1 and the
    // imaginary part at 2 is -2.
    complex_node.take(constant(complex(2.0, -1.0)) * identity(t), t, P::make_from_value(1.0));
    EXPECT_EQ(complex_node.value(3.0), complex(6.0, -3.0));
    EXPECT_EQ(complex_node.real(0.5), 1.0);
    EXPECT_EQ(complex_node.imag(2.0), -2.0);
    // The node's variable shares its value with `t`, and the adaptors do not restore it: the
    // abscissa of the last call, 2, stays.
    EXPECT_EQ(t.value(), 2.0);
    filon_probe_h<R, R> real_node;
    real_node.take(identity(t) * identity(t), t, constant(1.0));
    EXPECT_EQ(real_node.value(3.0), 9.0);
    EXPECT_EQ(real_node.real(2.0), 4.0);
    EXPECT_EQ(real_node.imag(5.0), 0.0);
    // The imaginary adaptor of a real integrand answers 0 yet still moves the variable, here from
    // 2 to 5.
    EXPECT_EQ(t.value(), 5.0);
}

// Teardown releases only the node's own references: a free parameter it shares lives on unchanged.
TEST(abc_filon_f_h, teardown_leaves_shared_members_alive_and_unchanged) {
    P omega = free_parameter("omega", 2.5);
    const variable_t t("t");
    R integrand = identity(t);
    {
        auto node = std::make_unique<filon_probe_h<R, P>>();
        node->take(integrand, t, omega);
        // The two owners are the local `omega` and the node's member; `take` moves its by-value
        // argument on, so no third reference remains.
        EXPECT_EQ(omega.get_shared().use_count(), 2);
    }
    EXPECT_EQ(omega.get_shared().use_count(), 1);
    EXPECT_EQ(omega.getp()->get_value(), 2.5);
    // The node's copy of the integrand went with it, leaving the local handle as sole owner.
    EXPECT_EQ(integrand.get_shared().use_count(), 1);
    { filon_probe_h<C, P> never_loaded; }
}

}  // namespace
