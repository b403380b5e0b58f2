/*
 * Checks six probability densities in two forms: a parameter node over three parameters, and a
 * functor node whose operands mix functors and parameters. The table behind kinds() pairs both
 * forms under one name, and density() evaluates the parameter form, which is the reference value
 * for functor nodes that were saved and loaded back. Around that, the tests integrate the
 * densities numerically, probe their edges and NaN inputs, and pin down operand order, cloning,
 * GPU text and serialized bytes. The fixture registers the node classes once, before its first
 * test runs.
 */
#include "ulvane/core/functor/distribution_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/functor/node_test_support.h"
#include "core/functor/test_functors.h"
#include "core/serialization/registered_names.h"
#include "ulvane/core/entities/parameter_h.h"

namespace {

using namespace node_test_support;
using archive_bytes::as_string;
using archive_bytes::cat;
using archive_bytes::hex;
using archive_bytes::text;
using archive_bytes::u32;
namespace en = ulvane::core::entities;

// NaN compares unequal even to itself, so the tables below may hold it as an expected value only
// because the checking loop tests for it with std::isnan.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The 1.0 given to the constructor is a placeholder: set_raw_value replaces it before the
// parameter is handed out.
P free_at(const char* name, double value) {
    P p(std::make_unique<en::parameter_h<P>>(name, 1.0));
    p.getp()->set_raw_value(value, false);
    return p;
}

// The density kinds, each as the parameter node and as the node of a functor point over
// parameter centre and width.
struct kind_t {
    const char* name;
    std::function<P(P, P, P)> parameter_node;
    std::function<R(R, P, P)> functor_node;
};

// Pairs the two templates of one density. The functor form is fixed to a functor point with
// parameter centre and width; other operand mixes have to name the class template directly, as the
// clone and round-trip tests do.
template <template <class> class ParameterNode, template <class, class, class> class FunctorNode>
kind_t kind(const char* name) {
    return {name, [](P x, P m, P s) { return P(std::make_unique<ParameterNode<P>>(x, m, s)); },
            [](R x, P m, P s) { return node<FunctorNode<R, P, P>>(x, m, s); }};
}

// The table is a function-local static, built on the first call and kept until the program ends,
// so the references handed out by kind_named() stay valid.
const std::vector<kind_t>& kinds() {
    static const std::vector<kind_t> all{
        kind<en::triangular_distribution_parameter_h, fn::triangular_distribution_functor_h>("triangular"),
        kind<en::uniform_distribution_parameter_h, fn::uniform_distribution_functor_h>("uniform"),
        kind<en::normal_distribution_parameter_h, fn::normal_distribution_functor_h>("normal"),
        kind<en::lognorm_distribution_parameter_h, fn::lognorm_distribution_functor_h>("lognorm"),
        kind<en::schulz_distribution_parameter_h, fn::schulz_distribution_functor_h>("schulz"),
        kind<en::gamma_distribution_parameter_h, fn::gamma_distribution_functor_h>("gamma"),
    };
    return all;
}

// Compares the text of the names, not the pointers, and throws for an unknown name, so a misspelt
// kind in a test table fails the test instead of picking another density.
const kind_t& kind_named(const std::string& name) {
    for (const kind_t& k : kinds())
        if (name == k.name) return k;
    throw std::invalid_argument(name);
}

// Builds a fresh parameter node from three free parameters on every call, so no value carries over
// from one row to the next.
double density(const std::string& name, double x, double m, double s) {
    return kind_named(name).parameter_node(free_at("x", x), free_at("m", m), free_at("s", s)).getp()->get_value();
}

// The integral of f over [a, b] by the composite Simpson rule on n (even) intervals.
double simpson(const std::function<double(double)>& f, double a, double b, int n) {
    // The end points weigh 1, odd interior points 4 and even ones 2. With f = 1 on [0, 1] and n =
    // 4, h is 0.25, the sum is 1+4+2+4+1 = 12, and 12 * 0.25 / 3 = 1. An odd n would break the
    // alternation at the last interval.
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int i = 1; i < n; ++i) sum += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

class distribution_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        register_node_classes();
        fn::register_distribution_classes();
    }
};

// Each density, evaluated as a functor of its point, integrates to 1 and has the mean m and the
// variance that its width gives: the support (or all but a negligible tail) is integrated.
TEST_F(distribution_nodes_test, densities_have_unit_mass_their_mean_and_their_width) {
    struct row {
        const char* kind;
        double m, s, a, b;
        double variance;
    };
    // The s of the normal density is not its standard deviation: sigma is s / 2.354820045, about
    // 0.212 for s = 0.5. The normal row takes both its integration limits and its variance from
    // this.
    const double sigma = 0.5 / 2.354820045;
    // The width means something different per kind. For triangular it is the half-width of the
    // support (0.5 to 1.5), for uniform the full width (0.75 to 1.25). For lognorm it is the
    // deviation of the logarithm, giving the variance (exp(s*s) - 1) * m*m. For schulz and gamma
    // it is the deviation relative to the mean, so 0.3 at mean 2 gives 0.6.
    const std::vector<row> rows{
        {"triangular", 1.0, 0.5, 0.5, 1.5, 0.5 * 0.5 / 6.0},
        {"uniform", 1.0, 0.5, 0.75, 1.25, 0.5 * 0.5 / 12.0},
        {"normal", 1.0, 0.5, 1.0 - 14 * sigma, 1.0 + 14 * sigma, sigma * sigma},
        {"lognorm", 2.0, 0.3, 0.0, 40.0, (std::exp(0.09) - 1.0) * 4.0},
        {"schulz", 2.0, 0.3, 0.0, 40.0, 0.6 * 0.6},
        {"gamma", 2.0, 0.3, 0.0, 40.0, 0.6 * 0.6},
    };
    for (const row& r : rows) {
        const variable_t x("x");
        R f = kind_named(r.kind).functor_node(identity(x), free_at("m", r.m), free_at("s", r.s));
        // Integrates x^k times the density by moving the shared cell of x and evaluating the
        // functor again at each point. std::pow(0, 0) is 1, so the mass integral is well defined
        // for the rows that start at 0.
        const auto moment = [&](int k) {
            return simpson(
                [&](double at) {
                    x.set_value(at);
                    return std::pow(at, k) * f.getp()->evaluate();
                },
                r.a, r.b, 40000);
        };
        // The mean and the second moment are divided by the computed mass, so an error in
        // normalisation shows in the first check without distorting the other two.
        const double mass = moment(0), mean = moment(1) / mass;
        EXPECT_NEAR(mass, 1.0, 1e-9) << r.kind;
        EXPECT_NEAR(mean, r.m, 1e-9) << r.kind;
        EXPECT_NEAR(moment(2) / mass - mean * mean, r.variance, 1e-9 * r.variance) << r.kind;
    }
}

TEST_F(distribution_nodes_test, values_at_the_edges) {
    struct row {
        const char* kind;
        double x, m, s, expected;
    };
    // Triangular falls to 0 exactly at m - s and m + s, while uniform still has its full height
    // 1/s at both edges. A NaN operand gives 0 for these two kinds, but the normal density passes
    // a NaN point through. With s = 2.354820045 its sigma is 1, which leaves 1 /
    // 2.5066282746310002 at the centre.
    std::vector<row> rows{
        {"triangular", 0.0, 0.0, 1.0, 1.0}, {"triangular", -0.5, 0.0, 1.0, 0.5},
        {"triangular", 0.5, 0.0, 1.0, 0.5}, {"triangular", -1.0, 0.0, 1.0, 0.0},
        {"triangular", 1.0, 0.0, 1.0, 0.0}, {"triangular", 1.000001, 0.0, 1.0, 0.0},
        {"triangular", nan, 0.0, 1.0, 0.0}, {"triangular", 0.0, nan, 1.0, 0.0},
        {"uniform", -1.0, 0.0, 2.0, 0.5},   {"uniform", 1.0, 0.0, 2.0, 0.5},
        {"uniform", 0.3, 0.0, 2.0, 0.5},    {"uniform", 1.0000001, 0.0, 2.0, 0.0},
        {"uniform", 0.0, 0.0, nan, 0.0},    {"normal", 0.0, 0.0, 2.354820045, 1.0 / 2.5066282746310002},
        {"normal", nan, 0.0, 1.0, nan},
    };
    // These three kinds live on positive values: a point at or below zero, or a zero centre or
    // width, gives exactly 0. A NaN in any operand gives NaN, unlike in the triangular and uniform
    // rows.
    std::vector<row> positive_only;
    for (const char* k : {"lognorm", "schulz", "gamma"})
        for (const row& r : std::vector<row>{{k, 0.0, 1.0, 0.5, 0.0},
                                             {k, 1.0, 0.0, 0.5, 0.0},
                                             {k, 1.0, 1.0, 0.0, 0.0},
                                             {k, -1.0, 1.0, 0.5, 0.0},
                                             {k, nan, 1.0, 0.5, nan},
                                             {k, 1.0, nan, 0.5, nan},
                                             {k, 1.0, 1.0, nan, nan}})
            positive_only.push_back(r);
    for (const std::vector<row>* table : {&rows, &positive_only})
        for (const row& r : *table) {
            const double value = density(r.kind, r.x, r.m, r.s);
            const std::string what = std::string(r.kind) + " at " + std::to_string(r.x) + ", " + std::to_string(r.m) +
                                     ", " + std::to_string(r.s);
            // EXPECT_EQ would fail on a correct NaN result, hence the separate branch. The other
            // rows demand exact equality, with no tolerance.
            if (std::isnan(r.expected))
                EXPECT_TRUE(std::isnan(value)) << what;
            else
                EXPECT_EQ(value, r.expected) << what;
        }
}

// Schulz and gamma are one density written two ways; at x = m = 1, s = 1 both are exp(-1).
TEST_F(distribution_nodes_test, schulz_and_gamma_agree) {
    // In the terms of the gamma text below, theta = s*s*m = 1 and k = m/theta = 1, so the power of
    // x vanishes and exp(-x/theta) = exp(-1) remains. With m = 2 and s = 0.4 on the next line,
    // theta is 0.32 and k is 6.25, so the power and lgamma parts count too; the tolerance allows
    // for the two forms rounding differently.
    EXPECT_DOUBLE_EQ(density("schulz", 1.0, 1.0, 1.0), std::exp(-1.0));
    for (double x : {0.3, 1.7, 4.0}) EXPECT_NEAR(density("schulz", x, 2.0, 0.4), density("gamma", x, 2.0, 0.4), 1e-14);
}

// C++ leaves the evaluation order of function arguments open, so a node that read its operands
// inside one call could read them in an order that varies by compiler. The exact comparison of the
// log also shows that each operand is read once.
TEST_F(distribution_nodes_test, operands_are_read_in_the_order_x_m_s) {
    std::vector<char> order;
    const variable_t v("v");
    const auto logging = [&](char name) {
        // The name is captured by value because the parameter is gone by the time the probe runs;
        // the log is captured by reference so that all three probes append to one vector.
        return test_functors::probe(v, [&order, name](double) { order.push_back(name); });
    };
    v.set_value(1.0);
    R f = node<fn::gamma_distribution_functor_h<R, R, R>>(logging('x'), logging('m'), logging('s'));
    EXPECT_EQ(f.getp()->evaluate(), std::exp(-1.0));
    EXPECT_EQ(order, (std::vector<char>{'x', 'm', 's'}));
}

TEST_F(distribution_nodes_test, the_formula_is_unknown_and_a_parameter_node_writes_none) {
    const R f = node<fn::normal_distribution_functor_h<R, P, P>>(identity(variable_t("x")), free_at("m", 0.0),
                                                                 free_at("s", 1.0));
    EXPECT_EQ(f.getp()->get_formula(), "<unknown>");
    std::ostringstream out;
    const P p = kind_named("normal").parameter_node(free_at("x", 0.0), free_at("m", 0.0), free_at("s", 1.0));
    // The callback would print "?" for an operand, so the empty stream shows that no operand was
    // written before the node declined.
    EXPECT_FALSE(p.getp()->write_formula(out, [](std::ostream& o, const P&) { o << "?"; }));
    EXPECT_EQ(out.str(), "");
}

TEST_F(distribution_nodes_test, a_clone_shares_a_free_centre_and_copies_functor_operands) {
    const variable_t x("x");
    P m = free_at("m", 1.0);
    // The centre is a parameter and the width a constant functor, which puts one operand of each
    // sort through the deep copy.
    R source = node<fn::normal_distribution_functor_h<R, P, R>>(identity(x), m, constant(2.354820045));
    R copy(ulvane::core::deep_copy, source);
    x.set_value(1.0);
    EXPECT_DOUBLE_EQ(copy.getp()->evaluate(), 1.0 / 2.5066282746310002);
    // The centre is changed through the original handle after the copy was made; the clone must
    // follow it.
    m.getp()->set_raw_value(3.0, false);
    EXPECT_EQ(copy.getp()->evaluate(), source.getp()->evaluate());
    // sigma 1, two sigma from the centre
    EXPECT_DOUBLE_EQ(copy.getp()->evaluate(), std::exp(-2.0) / 2.5066282746310002);
    // A dynamic_cast to a reference throws std::bad_cast on a mismatch, so these lines also check
    // that the clone kept its exact class.
    const auto& source_node = dynamic_cast<const fn::normal_distribution_functor_h<R, P, R>&>(*source.getp());
    const auto& copy_node = dynamic_cast<const fn::normal_distribution_functor_h<R, P, R>&>(*copy.getp());
    EXPECT_EQ(copy_node.operand<1>().get_hash_int(), m.get_hash_int());
    EXPECT_NE(copy_node.operand<2>().get_hash_int(), source_node.operand<2>().get_hash_int());
    EXPECT_EQ(copy.getp()->get_variables().size(), 1u);
}

TEST_F(distribution_nodes_test, gpu_text_is_one_lambda_with_each_operand_once) {
    const variable_t x("x");
    // One context serves both emissions, so parameter slots go on counting: uniform takes
    // params[0] and params[1], and gamma then gets params[2] and params[3]. Swapping the two
    // blocks would change the expected text.
    fn::gpu_codegen_context_t context;
    context.map_variable(x, 0);
    const R uniform =
        node<fn::uniform_distribution_functor_h<P, P, R>>(free_at("c", 0.0), free_at("m", 0.0), identity(x));
    EXPECT_EQ(emitted(uniform, context),
              "[&]() -> double { double _x=(float)params[0]; double _m=(float)params[1]; double _hw=0.5*(var_0); "
              "return (_x>=(_m-_hw)&&_x<=(_m+_hw)) ? 1.0/(2.0*_hw) : 0.0; }()");
    const R gamma = node<fn::gamma_distribution_functor_h<R, P, P>>(identity(x), free_at("m", 0.0), free_at("s", 1.0));
    EXPECT_EQ(emitted(gamma, context),
              "[&]() -> double { double _x=var_0; double _m=(float)params[2]; double _s=(float)params[3]; "
              "if(_x<=0.0||_m<=0.0||_s<=0.0) return 0.0; double _theta=_s*_s*_m; double _k=_m/_theta; "
              "double _t=_x/_theta; return (1.0/_theta)*expf((_k-1.0)*logf(_t)-_x/_theta-lgammaf(_k)); }()");
}

// An operand with statements of its own writes them to the statement stream, ahead of the lambda,
// and only its result into the lambda.
TEST_F(distribution_nodes_test, an_operands_statements_come_before_the_lambda) {
    const variable_t x("x"), y("y");
    fn::gpu_codegen_context_t context;
    context.map_variable(x, 0);
    context.map_variable(y, 1);
    const B less = node<fn::bool_functor_less_operator_h<B, R, R>>(identity(x), identity(y));
    const R point = node<fn::conditional_functor_h<R, B, R, R>>(less, identity(x), identity(y));
    const R f = node<fn::normal_distribution_functor_h<R, P, P>>(point, free_at("m", 0.0), free_at("s", 1.0));
    // The text has to be emitted before the body is read, because emitting is what fills the
    // statement stream.
    const std::string text = emitted(f, context);
    const std::string body = context.body();
    const std::size_t result = body.find("double _cond_res_");
    ASSERT_NE(result, std::string::npos) << body;
    // The 7 skips "double ". For a body starting "double _cond_res_0;" the semicolon is at 18, so
    // 18 - 0 - 7 = 11 characters give "_cond_res_0".
    const std::string name = body.substr(result + 7, body.find(';', result) - result - 7);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("[&]() -> double { double _x=" + name + "; double _m=", 0), 0u) << text;
    EXPECT_EQ(text.find("if ("), std::string::npos) << text;
}

// The 42 classes in their registration order, each saved, checked by name and loaded back with
// its value. Operands: the point 1.2, the centre 1.0 and the width 0.4, as constant functors or
// free parameters.
TEST_F(distribution_nodes_test, every_functor_class_round_trips) {
    // After the six parameter nodes, the family lists the functor classes in registration order.
    const auto names = std::span(registered_names::family_6).subspan(6);
    struct made_t {
        std::string kind;
        R node;
    };
    // The pointer is a null tag that is never dereferenced; its type alone selects a free
    // parameter or a constant functor. The branch must be if constexpr because the two return
    // types differ.
    const auto operand = [](auto* type, double value) {
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(type)>, P>)
            return free_at("p", value);
        else
            return constant(value);
    };
    std::vector<made_t> made;
// Stringizes the kind for density() and pastes it into the class name: gamma gives "gamma" and
// fn::gamma_distribution_functor_h. The last macro argument goes unused here.
#define ULVANE_TEST_MADE(T, kind, X, M, S, words)                                                                   \
    made.push_back({#kind, node<fn::kind##_distribution_functor_h<X, M, S>>(operand(static_cast<X*>(nullptr), 1.2), \
                                                                            operand(static_cast<M*>(nullptr), 1.0), \
                                                                            operand(static_cast<S*>(nullptr), 0.4))});
#define ULVANE_TEST_TWO_OR_THREE(kind) ULVANE_DISTRIBUTION_MIXES_OF_TWO_OR_THREE_FUNCTORS(ULVANE_TEST_MADE, _, kind)
#define ULVANE_TEST_ONE(kind) ULVANE_DISTRIBUTION_MIXES_OF_ONE_FUNCTOR(ULVANE_TEST_MADE, _, kind)
    using ulvane::core::functor_t;
    // Order matters, since entries are matched to names by index. Of three operands, two or three
    // can be functors in four ways and exactly one in three ways, so six kinds give 24 entries
    // first and then 18.
    ULVANE_DISTRIBUTIONS(ULVANE_TEST_TWO_OR_THREE)
    ULVANE_DISTRIBUTIONS(ULVANE_TEST_ONE)
#undef ULVANE_TEST_MADE
#undef ULVANE_TEST_TWO_OR_THREE
#undef ULVANE_TEST_ONE
    ASSERT_EQ(made.size(), names.size());
    // The size assertion above ends the test on a mismatch, so i is valid in both lists.
    for (std::size_t i = 0; i < made.size(); ++i) {
        const std::string bytes = saved(made[i].node);
        EXPECT_EQ(first_class_name(bytes), names[i]);
        R back = loaded<R>(bytes);
        EXPECT_EQ(back.getp()->evaluate(), density(made[i].kind, 1.2, 1.0, 0.4)) << names[i];
        // Rules out an agreement of two zeros. For uniform the point 1.2 lies on the upper edge,
        // 1.0 + 0.4 / 2, so this also relies on that edge being included.
        EXPECT_GT(back.getp()->evaluate(), 0.0) << names[i];
    }
}

// normal_distrparam_handler over three constants, after the version of parameter_t: its named
// pointer record with the versions of its class, abc_math_parameter_h and abc_parameter_i, the
// interface flag, then x, m and s, of which only the first writes the version of value_h.
TEST_F(distribution_nodes_test, a_parameter_node_record_byte_for_byte) {
    // The normal density is symmetric in x and m, so a swap of the two would not change the value
    // compared at the end; three different constants make it show in the bytes.
    const P node =
        kind_named("normal").parameter_node(P::make_from_value(0.5), P::make_from_value(1.5), P::make_from_value(2.0));
    const std::string written =
        archive_bytes::write([&](auto& ar) { ulvane::core::serialization::save_parameter_t(ar, node); });
    // Copies the eight bytes of the double as they lie in memory, so the expected record follows
    // the byte order of the host.
    const auto f64 = [](double v) { return archive_bytes::bytes(std::string(reinterpret_cast<const char*>(&v), 8)); };
    const archive_bytes::bytes_t flag = {1};
    // Object numbers rise from 1 with the top bit set, in the order the objects are written: the
    // node, then x, m and s. The class name is repeated for each value, but its version is not.
    EXPECT_EQ(hex(written), hex(as_string(cat({
                                u32(0),
                                u32(0x80000001),
                                text("normal_distrparam_handler"),
                                u32(0),
                                u32(0),
                                u32(0),
                                flag,
                                u32(0x80000002),
                                text("value_handler"),
                                u32(0),
                                flag,
                                f64(0.5),
                                u32(0x80000003),
                                text("value_handler"),
                                flag,
                                f64(1.5),
                                u32(0x80000004),
                                text("value_handler"),
                                flag,
                                f64(2.0),
                            }))));
    P back;
    archive_bytes::read(written, [&](auto& ar) { ulvane::core::serialization::load_parameter_t(ar, back); });
    EXPECT_EQ(back.getp()->get_value(), density("normal", 0.5, 1.5, 2.0));
}

}  // namespace
