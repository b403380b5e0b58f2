/*
 * Exercises functor handles through copying, cloning, moving, emptiness and a failing node, mostly
 * on small graphs of probe nodes. The variables handed to a probe stay connected to the graph: a
 * test sets a variable and reads the effect from evaluate, or passes coordinates to evaluate_with
 * and finds them in the variables afterwards. Each handle brings its variable list with it, and
 * that list decides which coordinate goes to which variable.
 */
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/functor/test_functors.h"
#include "support/error_of.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/node_text.h"

namespace {

using namespace test_functors;
using ulvane::core::deep_copy;

std::vector<std::string> names_of(const std::vector<variable_t>& variables) {
    std::vector<std::string> names;
    for (const auto& v : variables) names.push_back(v.name());
    return names;
}

// The arguments follow the order of f's variable list, and they stay in the variables' cells after
// the call.
double at(real_t& f, std::vector<double> arguments) { return f.getp()->evaluate_with(arguments); }

TEST(functor_handle, a_deep_copy_shares_the_cells_but_not_the_graph) {
    variable_t x("x"), y("y");
    real_t f = probe(x) - probe(y);
    real_t copy(deep_copy, f);
    // Differing hashes show that the copy has an implementation of its own; the equal results
    // below show that both read the same x and y.
    EXPECT_NE(copy.get_hash_int(), f.get_hash_int());
    x.set_value(5.0);
    y.set_value(2.0);
    EXPECT_EQ(f.getp()->evaluate(), 3.0);
    EXPECT_EQ(copy.getp()->evaluate(), 3.0);

    variable_t z("z");
    // Only the copy's graph changes: it now computes z - y = 10 - 2 = 8, while f still computes x
    // - y = 5 - 2 = 3.
    copy.replace_variable(x, z);
    z.set_value(10.0);
    EXPECT_EQ(copy.getp()->evaluate(), 8.0);
    EXPECT_EQ(f.getp()->evaluate(), 3.0);
    EXPECT_EQ(names_of(f.get_variables()), (std::vector<std::string>{"x", "y"}));
}

TEST(functor_handle, copies_and_clones_start_with_their_variable_list_built) {
    // y comes first both here and in the sum, so the expected list x, y cannot be the order of
    // creation or of use.
    variable_t y("y"), x("x");
    real_t f = probe(y) + probe(x);
    real_t copy(deep_copy, f);
    const std::unique_ptr<real_t> clone(f.clone());
    for (real_t* g : {&copy, clone.get()}) {
        EXPECT_NE(g->get_hash_int(), f.get_hash_int());
        EXPECT_EQ(names_of(g->get_variables()), (std::vector<std::string>{"x", "y"}));
        // The list is the coordinate order: x first, and the cells are the source's.
        EXPECT_EQ(at(*g, {10.0, 25.0}), 35.0);
        // Swapped coordinates would also add up to 35; only the cells show that 10 went to x and
        // 25 to y.
        EXPECT_EQ(x.value(), 10.0);
        EXPECT_EQ(y.value(), 25.0);
    }
}

TEST(functor_handle, a_sharing_copy_sees_the_other_handles_changes) {
    real_t f = probe(variable_t("x"));
    real_t shared = f;
    // Both changes go through f, yet shared must show them, because a plain copy points to the
    // same implementation.
    f.getp()->set_num_threads(4);
    f.getp()->cancel();
    EXPECT_EQ(shared.getp()->get_num_threads(), 4);
    ulvane::core::array_t<double> coordinates(1), out(1);
    EXPECT_EQ(error_of([&] { shared.getp()->evaluate_array(coordinates, out, true); }), "Functor evaluation cancelled");
}

TEST(functor_handle, moving_a_handle_onto_itself_keeps_it) {
    real_t f = probe(variable_t("x"));
    const auto identity = f.get_hash_int();
    // Moving through a second reference avoids the warning that compilers can give for a plain
    // self-move.
    real_t& same = f;
    f = std::move(same);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.get_hash_int(), identity);
}

TEST(functor_handle, an_empty_handle) {
    const real_t empty;
    const real_t copy(deep_copy, empty);
    const std::unique_ptr<real_t> clone(empty.clone());
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(clone->empty());
    EXPECT_TRUE(empty.get_variables().empty());
    // The message is searched for a fragment, so text around it may change without breaking the
    // test.
    const std::string message = error_of([&] { empty.getp(); });
    EXPECT_NE(message.find("attempt to call method of class with empty implementation"), std::string::npos) << message;
    EXPECT_NE(error_of([&] { ulvane::core::operand_value(empty); }).find("empty implementation"), std::string::npos);
    std::ostringstream text;
    EXPECT_TRUE(ulvane::core::write_operand(text, empty, ulvane::core::functor::parameter_name_writer()));
    EXPECT_EQ(text.str(), "");
}

// A node that counts its destructions and refuses to build its variable list.
class refusing_node_h : public base_h<double> {
public:
    explicit refusing_node_h(int& destroyed) : m_destroyed(destroyed) {}
    ~refusing_node_h() override { ++m_destroyed; }
    refusing_node_h* clone() const override { return new refusing_node_h(*this); }
    void update_variables(std::vector<variable_t>) override { throw std::runtime_error("no variables"); }
    void save(output_archive_t&, std::uint32_t) const override {}
    void load(input_archive_t&, std::uint32_t) override {}

private:
    // Refers to the test's own counter, which can therefore still be read once the node is gone
    // and must outlive it.
    int& m_destroyed;
};

TEST(functor_handle, a_failure_to_build_the_variable_list_destroys_the_new_implementation) {
    int destroyed = 0;
    EXPECT_THROW(real_t(std::make_unique<refusing_node_h>(destroyed)), std::runtime_error);
    // Exactly one: 0 would mean a leaked node, 2 a double deletion.
    EXPECT_EQ(destroyed, 1);
}

TEST(functor_handle, every_value_type_builds_its_list_when_wrapped) {
    variable_t b("b"), a("a");
    auto complex_f = probe<std::complex<double>>(b);
    auto bool_f = probe<bool>(a);
    EXPECT_EQ(names_of(complex_f.get_variables()), std::vector<std::string>{"b"});
    a.set_value(2.0);
    // The bool probe turns the cell's 2.0 into true, as any nonzero number converts.
    EXPECT_TRUE(bool_f.getp()->evaluate());
    EXPECT_EQ(complex_f.getp()->evaluate_with({1.5}), std::complex<double>(1.5, 0.0));
}

TEST(functor_handle, formula_text_of_a_graph) {
    // The empty handle contributes no text, which leaves the blank between the plus and the
    // bracket.
    const real_t f = probe(variable_t("x")) * (probe(variable_t("y")) + real_t());
    EXPECT_EQ(f.getp()->get_formula(), "(x * (y + ))");
}

}  // namespace
