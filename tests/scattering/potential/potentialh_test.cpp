// The potential node over a shape and form factor of the test's own: 16π · SLD · F · Σ exp(−i q·r), checked
// against a second computation of the same closed form with std::exp.
#include "ulvane/scattering/potential/potentialh_h.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scattering/potential/potentials.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/potential/potential_registration.h"
#include "ulvane/scattering/shape/abc_shape_i.h"

namespace {

using ulvane::core::functor_t;
using ulvane::core::variable_t;
using ulvane::scattering::material_t;
using ulvane::scattering::source_t;
using ulvane::scattering::vertex_t;
using cplx = std::complex<double>;
using cplx_functor_t = functor_t<cplx>;
using potential_h = ulvane::scattering::potential::potentialh_h<cplx_functor_t>;

// F(q) = (qx + 2 qy) + i qz over its variable list (qx, qy, qz in name order), so that F, and
// with it the potential, varies with every component.
class test_ff_h : public ulvane::core::functor::abc_functor_h<cplx_functor_t> {
public:
    // The variables go to the base class, and evaluate() reads them back by index from
    // variable_list(), so the result depends on the order of that list.
    explicit test_ff_h(std::vector<variable_t> q) : abc_functor_h(std::move(q)) {}
    test_ff_h* clone() const override { return new test_ff_h(*this); }
    // Reads three entries without checking the count, so it may run only with three distinct
    // variables. At q = (0.1, -0.2, 0.3) it gives (0.1 - 0.4) + 0.3i = -0.3 + 0.3i.
    cplx evaluate() override {
        const auto& q = variable_list();
        return {q[0].value() + 2 * q[1].value(), q[2].value()};
    }
    // Writes and reads nothing: no test here archives a potential that holds this form factor.
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}
};

cplx_functor_t test_ff(std::vector<variable_t> q) { return cplx_functor_t(std::make_unique<test_ff_h>(std::move(q))); }

// A shape whose form factor is test_ff over the variables that `pick` chooses of qx, qy, qz.
class test_shape_h : public ulvane::scattering::shape::abc_shape_i {
public:
    using pick_t = std::function<std::vector<variable_t>(variable_t, variable_t, variable_t)>;

    // An empty pick is allowed and stands for a shape that gives an empty form factor.
    explicit test_shape_h(pick_t pick) : m_pick(std::move(pick)) {}
    test_shape_h* clone() const override { return new test_shape_h(*this); }
    ulvane::scattering::csg::csg_t build_geometry() const override { return {}; }
    // The arguments are the variables that the node hands over, so pick can keep them, drop one,
    // or put in a stranger. With an empty pick the functor returned has no implementation and so
    // no variables, which is the first refusal case below.
    cplx_functor_t build_form_factor(variable_t qx, variable_t qy, variable_t qz) const override {
        return m_pick ? test_ff(m_pick(qx, qy, qz)) : cplx_functor_t();
    }
    // Exists to give the interface a reference to return. The positions under test are those
    // handed to the node, not this vertex.
    vertex_t& get_position() override { return m_position; }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}

private:
    pick_t m_pick;
    vertex_t m_position;
};

// The default keeps all three variables in order. An explicitly passed empty function is not
// replaced by this default; it travels on to the shape as it is.
ulvane::scattering::shape_t test_shape(test_shape_h::pick_t pick = [](variable_t x, variable_t y, variable_t z) {
    return std::vector<variable_t>{x, y, z};
}) {
    return ulvane::scattering::shape_t::make_from_handler(std::make_unique<test_shape_h>(std::move(pick)));
}

using potential_test::amorphous;
using potential_test::free_parameter;

// Real and imaginary parts differ in size and sign, so mixing them up or dropping one shows in
// every nonzero value.
constexpr cplx sld{2.07e-6, -3.5e-8};

// Three new parameters per call, so positions made here are independent of each other unless a
// test shares a handle on purpose.
vertex_t at(double x, double y, double z) { return {free_parameter(x), free_parameter(y), free_parameter(z)}; }

struct fixture_t {
    variable_t qx{"qx"}, qy{"qy"}, qz{"qz"};

    // The vertices hold parameter handles. A caller that keeps a copy of a vertex can still write
    // to the coordinates the node uses.
    cplx_functor_t make(std::vector<vertex_t> positions) {
        return cplx_functor_t(
            std::make_unique<potential_h>(qx, qy, qz, test_shape(), amorphous(sld), source_t(), std::move(positions)));
    }
    // The values are assigned in the order of the functor's variables, which here is qx, qy, qz.
    cplx at_q(cplx_functor_t& f, double x, double y, double z) { return f.getp()->evaluate_with({x, y, z}); }
};

// The reference: the same formula, each factor by the standard library.
cplx expected(double qx, double qy, double qz, const std::vector<std::array<double, 3>>& r) {
    // Plain sum over the positions with one complex exponential each; an empty list leaves it at
    // zero.
    cplx sum = 0.0;
    for (const auto& p : r) sum += std::exp(cplx(0.0, -(qx * p[0] + qy * p[1] + qz * p[2])));
    return 16.0 * M_PI * sld * cplx(qx + 2 * qy, qz) * sum;
}

void expect_near(cplx got, cplx want) {
    // The small addend prevents 0/0 when the expected value is zero, as at q = 0 where F vanishes.
    // The test then demands practically an exact zero, since |got| may not exceed 1e-313. For
    // ordinary values the addend is lost in rounding and the comparison is purely relative.
    const double scale = std::abs(want) + 1e-300;
    EXPECT_LE(std::abs(got - want) / scale, 1e-13) << got << " vs " << want;
}

TEST(potential_node, one_position_at_the_origin_gives_16_pi_sld_f) {
    fixture_t t;
    auto f = t.make({at(0, 0, 0)});
    // With the only position at the origin the phase sum is exp(0) = 1, so nothing but 16π * SLD *
    // F is left. The first point has F = 0 and goes through the zero case of expect_near.
    for (const auto& q : std::vector<std::array<double, 3>>{{0, 0, 0}, {0.1, -0.2, 0.3}, {1.5, 2.0, -0.7}}) {
        const cplx want = 50.26548245743669 * sld * cplx(q[0] + 2 * q[1], q[2]);
        expect_near(t.at_q(f, q[0], q[1], q[2]), want);
    }
}

TEST(potential_node, two_positions_at_plus_minus_d_give_2_cos_qx_d) {
    fixture_t t;
    const double d = 12.5;
    auto f = t.make({at(d, 0, 0), at(-d, 0, 0)});
    // The two phases exp(-i qx d) and exp(i qx d) add up to 2 cos(qx d). At the last qx the
    // argument is π/2, where the cosine is not 0 but a rounding remainder near 1e-16. The
    // comparison has no absolute floor, so the node must reproduce even that remainder.
    for (double qx : {0.0, 0.01, 0.07, M_PI / (2 * d)}) {
        // The value one position at the origin would give: F = (qx + 0.6) + 0.2i.
        const cplx single = 16.0 * M_PI * sld * cplx(qx + 2 * 0.3, 0.2);
        expect_near(t.at_q(f, qx, 0.3, 0.2), 2.0 * std::cos(qx * d) * single);
    }
}

TEST(potential_node, random_points_and_positions_match_the_reference) {
    fixture_t t;
    // The fixed seed repeats the same points in every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    // The phase q·r can reach 3 * 0.5 * 40 = 60 in size, more than nine full turns, so large
    // arguments of the exponential are covered as well.
    std::uniform_real_distribution<double> q(-0.5, 0.5), r(-40.0, 40.0);
    std::vector<std::array<double, 3>> where(5);
    std::vector<vertex_t> positions;
    for (auto& p : where) {
        // A braced list is evaluated from left to right, which fixes the order in which the three
        // random numbers are drawn.
        p = {r(random), r(random), r(random)};
        positions.push_back(at(p[0], p[1], p[2]));
    }
    // The node gets the parameters, while the plain numbers stay in `where` for the reference sum.
    auto f = t.make(positions);
    for (int i = 0; i < 20; ++i) {
        const double x = q(random), y = q(random), z = q(random);
        expect_near(t.at_q(f, x, y, z), expected(x, y, z, where));
    }
}

TEST(potential_node, a_changed_position_changes_the_next_evaluation) {
    fixture_t t;
    vertex_t p = at(0, 0, 0);
    auto f = t.make({p});
    // This first evaluation matters: if the node kept a phase sum from it, the second one below
    // would return the old value.
    expect_near(t.at_q(f, 0.2, 0.1, 0.05), expected(0.2, 0.1, 0.05, {{0, 0, 0}}));
    // The write goes through the test's own handle. The phase changes from 1 to exp(-i * 0.05 *
    // 30) = exp(-1.5i).
    p.z.getp()->set_value(30.0, true, false);
    expect_near(t.at_q(f, 0.2, 0.1, 0.05), expected(0.2, 0.1, 0.05, {{0, 0, 30}}));
}

// Many positions, one coordinate parameter shared by several of them: every coordinate's change
// reaches the potential exactly once, and a replaced coordinate no longer reaches it at all.
TEST(potential_node, each_position_parameter_reaches_the_potential_once) {
    fixture_t t;
    auto shared = free_parameter(7.0);
    std::vector<vertex_t> positions;
    // Every fiftieth position, 0, 50 and so on up to 450, takes the shared parameter as its x, so
    // one parameter sits in ten places of the list.
    for (int i = 0; i < 500; ++i)
        positions.push_back(i % 50 == 0 ? vertex_t{shared, free_parameter(i), free_parameter(-i)}
                                        : at(i, 2 * i, 3 * i));
    // Copies of the handles, taken before the vector is moved into the node; the writes below go
    // through them.
    std::vector<vertex_t> placed = positions;
    auto f = t.make(std::move(positions));
    int changes = 0;
    // The callback refers to `changes`, which is declared before the connection and therefore
    // outlives it.
    const auto counter = f.bind(ulvane::core::value_changed_event, [&changes] { ++changes; });
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (auto* p : {&placed[i].x, &placed[i].y, &placed[i].z}) {
            // The shared parameter is written once, at position 0, and its nine repeats are
            // skipped. That one write must still count as 1, although ten positions use the
            // parameter.
            if (i > 0 && p->get_hash_int() == shared.get_hash_int()) continue;
            changes = 0;
            // Adding 0.5 makes sure that the new value differs from the old one.
            p->getp()->set_value(p->getp()->get_value() + 0.5, true, false);
            // An assertion rather than an expectation, so a broken wiring stops at the first
            // position instead of filling the log with up to 1491 messages.
            ASSERT_EQ(changes, 1) << "position " << i;
        }
    }
    auto moved = free_parameter(1.0);
    // Position 3 does not use the shared parameter, so only its own y is replaced. placed[3].y
    // still refers to the old parameter, which is how the next write can show that the node no
    // longer listens to it.
    f.replace_parameter(placed[3].y, moved);
    // Cleared after the replacement, so a signal sent by the replacement itself is not counted.
    changes = 0;
    placed[3].y.getp()->set_value(-4.0, true, false);
    EXPECT_EQ(changes, 0);
    moved.getp()->set_value(2.0, true, false);
    EXPECT_EQ(changes, 1);
}

TEST(potential_node, no_positions_give_zero) {
    fixture_t t;
    auto f = t.make({});
    // F is 0.7 + 0.1i at this point, so the zero comes from the empty phase sum. The comparison is
    // exact.
    EXPECT_EQ(t.at_q(f, 0.3, 0.2, 0.1), cplx(0.0, 0.0));
}

std::string construction_error(test_shape_h::pick_t pick) {
    variable_t qx("qx"), qy("qy"), qz("qz");
    try {
        // The variables are checked in the constructor, so building the node is enough to get the
        // error. The position list is empty because it plays no part in that check.
        potential_h node(qx, qy, qz, test_shape(std::move(pick)), amorphous(sld), source_t(), {});
    } catch (const ulvane::ulvane_exc& e) {
        return e.what();
    }
    return "no error";
}

TEST(potential_node, a_form_factor_without_a_wave_vector_variable_is_refused) {
    using v = variable_t;
    // The empty pick gives a form factor without variables. All three are missing then, and the
    // message names the first, qx.
    EXPECT_EQ(construction_error({}), "form factor has no variable with name qx");
    // A variable of the right name but another cell is not the node's qz.
    EXPECT_EQ(construction_error([](v x, v y, v) {
                  return std::vector<v>{x, y, v("qz")};
              }),
              "form factor has no variable with name qz");
    // Here qx is present twice and qy not at all: a count of three entries is not enough, each
    // name is looked for.
    EXPECT_EQ(construction_error([](v x, v, v z) {
                  return std::vector<v>{x, x, z};
              }),
              "form factor has no variable with name qy");
    // The counter-example: the same construction with the full list succeeds, so the errors above
    // are due to the lists alone.
    EXPECT_EQ(construction_error([](v x, v y, v z) { return std::vector<v>{x, y, z}; }), "no error");
}

TEST(potential_node, the_variables_are_the_form_factors_in_name_order) {
    fixture_t t;
    auto f = t.make({at(1, 2, 3)});
    const auto variables = f.get_variables();
    ASSERT_EQ(variables.size(), 3u);
    // same_as asks for the same variable cell, not just an equal name.
    EXPECT_TRUE(variables[0].same_as(t.qx));
    EXPECT_TRUE(variables[1].same_as(t.qy));
    EXPECT_TRUE(variables[2].same_as(t.qz));
    EXPECT_EQ(f.getp()->get_formula(), "<unknown>");
}

TEST(potential_node, detached_variables_move_the_phase_sum_with_the_form_factor) {
    fixture_t t;
    auto f = t.make({at(3, -4, 5)});
    cplx_functor_t copy(ulvane::core::deep_copy, f);
    // From here the copy reads its own variable cells. Both the form factor and the phase sum must
    // have moved to them; if one stayed behind, evaluate_with would not set the value it reads.
    copy.getp()->detach_variables();
    t.qx.set_value(1.0);  // reaches the original only
    const cplx got = copy.getp()->evaluate_with({0.25, 0.5, -0.125});
    // The expected phase is 0.25 * 3 - 0.5 * 4 - 0.125 * 5 = -1.875. A phase sum still bound to
    // the original qx would use 1.0 in place of 0.25.
    expect_near(got, expected(0.25, 0.5, -0.125, {{3, -4, 5}}));
    // The original variable keeps 1.0, which shows that evaluating the copy did not write 0.25
    // through to it.
    EXPECT_EQ(t.qx.value(), 1.0);
}

TEST(potential_node, parallel_evaluation_equals_serial) {
    fixture_t t;
    auto f = t.make({at(10, 0, 0), at(-3, 7, 2), at(0, 0, -20)});
    // 4001 leaves a remainder of one when divided by 4, so the points cannot be split evenly
    // between four threads.
    const std::size_t n = 4001;
    // Point i takes the entries 3i, 3i + 1 and 3i + 2, as qx, qy and qz.
    ulvane::core::array_t<double> coordinates(3 * n);
    for (std::size_t i = 0; i < 3 * n; ++i) coordinates[i] = std::sin(0.37 * static_cast<double>(i));
    ulvane::core::array_t<cplx> serial(n), parallel(n);
    f.getp()->set_num_threads(1);
    f.getp()->evaluate_array(coordinates, serial, false);
    f.getp()->set_num_threads(4);
    f.getp()->evaluate_array(coordinates, parallel, false);
    // Compared without a tolerance: the number of threads may not change the result of any point.
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(serial[i], parallel[i]) << i;
    // Equal runs could both be wrong, so one value is also held against the reference. The last
    // point is taken because it depends on the full length of the array being stepped through
    // correctly.
    const cplx last = expected(coordinates[3 * n - 3], coordinates[3 * n - 2], coordinates[3 * n - 1],
                               {{10, 0, 0}, {-3, 7, 2}, {0, 0, -20}});
    expect_near(serial[n - 1], last);
}

}  // namespace

namespace {

TEST(potential_node, the_registered_default_instance_refuses_to_evaluate) {
    ulvane::scattering::potential::register_potential_classes();
    std::size_t hash = 0;
    const auto created = ulvane::core::serialization::create_registered("potential_handler", hash);
    // The pointer form of the cast gives null for another type, and the assertion below stops the
    // test before the node is used.
    auto* node = dynamic_cast<potential_h*>(created.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ulvane::core::serialization::registered_name_of(typeid(*node)), "potential_handler");
    EXPECT_EQ(node->get_formula(), "<unknown>");
    try {
        // An instance made by the registry has an empty form factor, so the evaluation must end in
        // the exception and not reach the next line.
        node->evaluate();
        ADD_FAILURE() << "an empty form factor was evaluated";
    } catch (const ulvane::ulvane_exc& e) {
        EXPECT_NE(std::string(e.what()).find("attempt to call method of class with empty implementation"),
                  std::string::npos)
            << e.what();
    }
}

// The record as its fields are listed: the functor base part, qx, qy, qz, the shape, the material,
// the form factor, the source, then a u64 count and x, y, z of each position; read back and
// written again, it is the same bytes; the positions are the children after the (empty) handles.
TEST(potential_node, the_record_is_the_fields_in_order_with_a_counted_list_of_positions) {
    namespace sz = ulvane::core::serialization;
    // The record contains parameters, which are stored through their registered classes, so these
    // have to be known before anything is written or read.
    ulvane::core::entities::register_setting_classes();
    ulvane::core::entities::register_parameter_classes();
    ulvane::scattering::potential::register_potential_classes();
    std::size_t hash = 0;
    const auto made = sz::create_registered("potential_handler", hash);
    auto& empty = dynamic_cast<potential_h&>(*made);
    // Two positions, (1, 2, 3) and (-1, -2, 0.5), all six values different, so that a swapped or
    // skipped coordinate shows.
    const std::vector<ulvane::core::parameter_t> coordinates{free_parameter(1),  free_parameter(2),
                                                             free_parameter(3),  free_parameter(-1),
                                                             free_parameter(-2), free_parameter(0.5)};
    // The base part is the given node's own; the rest as listed.
    const auto by_hand_after = [&](const potential_h& base) {
        return archive_bytes::write([&](sz::output_archive_t& ar) {
            sz::save_base_part<ulvane::core::functor::abc_functor_h<cplx_functor_t>>(ar, base);
            for (const char* name : {"qx", "qy", "qz"}) sz::save_variable_t(ar, variable_t(name));
            sz::save_shape_t(ar, ulvane::scattering::shape_t());
            sz::save_material_t(ar, material_t());
            sz::save_functor_t(ar, cplx_functor_t());
            sz::save_source_t(ar, source_t());
            // The count is of positions, 2, and not of the six coordinates that follow it.
            sz::save_value(ar, std::uint64_t{2});
            for (const auto& c : coordinates) sz::save_parameter_t(ar, c);
        });
    };
    // The node's own save has no part in these bytes, so load is checked against the layout
    // itself; an error made alike in save and load would otherwise cancel out.
    const std::string by_hand = by_hand_after(empty);

    const auto loaded_made = sz::create_registered("potential_handler", hash);
    auto& loaded = dynamic_cast<potential_h&>(*loaded_made);
    archive_bytes::read(by_hand, [&](sz::input_archive_t& ar) { loaded.load(ar, 0); });
    std::vector<double> children;
    loaded.iterate_children(
        [&](potential_h::entity_interface_type* e) {
            // The reference cast throws if a child is not a parameter. The visit therefore also
            // shows that the empty shape, material, form factor and source are passed over.
            children.push_back(ulvane::core::operand_value(dynamic_cast<ulvane::core::parameter_t&>(*e)));
        },
        0);
    EXPECT_EQ(children, (std::vector<double>{1, 2, 3, -1, -2, 0.5}));
    std::vector<std::string> names;
    loaded.visit_variables([&](variable_t& v) { names.push_back(v.name()); }, true);
    EXPECT_EQ(names, (std::vector<std::string>{"qx", "qy", "qz"}));

    const std::string again = archive_bytes::write([&](sz::output_archive_t& ar) { loaded.save(ar, 0); });
    // The expected bytes are built again with the base part of `loaded`, since that is the node
    // which was saved. Hex text keeps a mismatch readable.
    EXPECT_EQ(archive_bytes::hex(again), archive_bytes::hex(by_hand_after(loaded)));
}

// A copy deep-copies the shape, the material and the form factor, and shares the source and every
// position coordinate, an expression included.
TEST(potential_node, a_copy_shares_the_source_and_the_positions) {
    fixture_t t;
    const auto x = free_parameter(0.25);
    // A computed coordinate, 0.25 + 1 = 1.25, in place of a free parameter.
    const auto expression = ulvane::core::make_plus_parameter(x, free_parameter(1));
    const source_t source = source_t();
    // The node is built directly, without a functor handle, because the test calls clone() on it.
    potential_h original(t.qx, t.qy, t.qz, test_shape(), amorphous(sld), source,
                         {vertex_t{expression, free_parameter(0), free_parameter(0)}, at(1, 2, 3)});
    // clone() returns a raw pointer that the caller owns, so it goes into a unique_ptr at once.
    const std::unique_ptr<potential_h> copy(original.clone());
    std::vector<std::uint64_t> mine, theirs;
    const auto collect = [](potential_h& node, std::vector<std::uint64_t>& ids) {
        node.iterate_children(
            [&](potential_h::entity_interface_type* e) {
                // The children are of different classes, so the cast goes to the interface they
                // have in common, whose hash identifies the object behind the handle.
                ids.push_back(dynamic_cast<ulvane::core::event_dispatcher_interface_t&>(*e).get_hash_int());
            },
            0);
    };
    collect(original, mine);
    collect(*copy, theirs);
    // Shape, material and form factor, then the six coordinates (the empty source is passed over).
    ASSERT_EQ(mine.size(), 9u);
    // Both lengths are asserted first, since the loops below index up to 8 in each list.
    ASSERT_EQ(theirs.size(), 9u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NE(theirs[k], mine[k]) << k;
    // The first coordinate is an expression node: a copy by the parameter rule would clone it.
    for (std::size_t k = 3; k < 9; ++k) EXPECT_EQ(theirs[k], mine[k]) << k;
}

}  // namespace
