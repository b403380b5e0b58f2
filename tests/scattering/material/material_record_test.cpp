/*
 * Checks the binary records of materials and unit cells from two sides. The field-order tests save
 * an object and read its bytes back by hand, field after field, until none remain, which pins the
 * layout. The round-trip tests load a whole object, then change one of its parameters or variables
 * to prove that members which shared an object before saving share one afterwards, separate from
 * the original. The last test covers the class registry that loading by name rests on, which the
 * fixture fills before each test body.
 */
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scattering/material/material_records.h"
#include "support/dynamic_type.h"
#include "support/round_trip.h"

namespace {

using namespace archive_bytes;
using namespace test_materials;
namespace sz = ulvane::core::serialization;

class material_record_test : public ::testing::Test {
protected:
    // Runs before each test, so registration is repeated within one process and has to tolerate
    // that.
    void SetUp() override { register_material_test_classes(); }
};

// Reads one parameter handle and turns it into a number the tests can compare. An empty handle
// gives -1.0, so a record checked this way must not hold a real parameter of that value.
double value_of(sz::input_archive_t& ar) {
    parameter_t p;
    sz::load_parameter_t(ar, p);
    return p.empty() ? -1.0 : p.getp()->get_value();
}

TEST_F(material_record_test, amorphous_record_fields_in_order) {
    // The magnetic flag is set although the magnetic SLD is empty, which shows that the two are
    // stored independently.
    const std::string bytes = saved(amorphous(free_parameter(1.5), free_parameter(-0.5), parameter_t(), true));
    read(bytes, [](sz::input_archive_t& ar) {
        read_opening<material_t, amorphous_h>(ar, "amorphous_material_handler");
        // No version of the family base: the abc_material_i version, then its part.
        sz::load_class_version<m::abc_material_i>(ar);
        read_constrained_part(ar);
        EXPECT_EQ(value_of(ar), 1.5);
        EXPECT_EQ(value_of(ar), -0.5);
        EXPECT_EQ(value_of(ar), -1.0);  // the empty magnetic SLD
        EXPECT_EQ(sz::load_value<bool>(ar), true);
        // Nothing may follow the flag: a field appended to the record fails here even if all the
        // earlier reads match.
        EXPECT_EQ(ar.remaining_bytes(), 0u);
    });
}

TEST_F(material_record_test, generic_record_fields_in_order) {
    const std::string bytes = saved(generic_members().make());
    read(bytes, [](sz::input_archive_t& ar) {
        read_opening<material_t, generic_h>(ar, "generic_material_handler");
        sz::load_class_version<m::abc_material_i>(ar);
        read_constrained_part(ar);
        // The third value is value_of's mark for an empty parameter, so an empty member still
        // takes up its place in the record.
        for (const double expected : {1.0, 2.0, -1.0, 3.0, 4.0}) EXPECT_EQ(value_of(ar), expected);
        // The phase is a setting, not a parameter, and sits between the two groups of values, so
        // it needs its own loader at exactly this point.
        setting_t phase;
        sz::load_setting_t(ar, phase);
        EXPECT_EQ(phase.get_double_value(), 0.25);
        for (const double expected : {5.0, 6.0, 7.0}) EXPECT_EQ(value_of(ar), expected);
        EXPECT_EQ(sz::load_value<bool>(ar), false);
        EXPECT_EQ(ar.remaining_bytes(), 0u);
    });
}

TEST_F(material_record_test, strained_cell_record_nests_the_inner_cell) {
    const std::string bytes = saved(strained(free_parameter(0.01), cell(3, 3, 5, 90, 90, 120)));
    read(bytes, [](sz::input_archive_t& ar) {
        read_opening<unitcell_t, strained_h>(ar, "strained_unitcell_handler");
        sz::load_class_version<m::abc_unitcell_h<parameter_t>>(ar);
        read_constrained_part(ar);
        EXPECT_EQ(value_of(ar), 0.01);
        unitcell_t inner;
        // The inner cell is a complete handle record with its own class name, so the general
        // loader can restore its concrete type.
        sz::load_unitcell_t(ar, inner);
        // A failed ASSERT returns from the lambda, so the next line never runs on a cell of the
        // wrong type.
        ASSERT_NE(dynamic_cast<const cell_h*>(inner.getp()), nullptr);
        EXPECT_EQ(inner.getp()->get_c(), 5.0);
        EXPECT_EQ(ar.remaining_bytes(), 0u);
    });
}

TEST_F(material_record_test, amorphous_material_keeps_a_shared_parameter_shared) {
    const parameter_t p = free_parameter(2.0);
    for (const bool with_magnetic : {false, true}) {
        const material_t loaded = round_trip(amorphous(p, p, with_magnetic ? p : parameter_t(), with_magnetic));
        EXPECT_EQ(loaded.getp()->get_sld(source_t()), std::complex<double>(2.0, 2.0));
        EXPECT_EQ(loaded.getp()->is_magnetic(), with_magnetic);
        // The empty magnetic SLD adds no entry, hence 2 members without it and 3 with it.
        EXPECT_EQ(members(loaded).size(), with_magnetic ? 3u : 2u);
        const std::vector<parameter_t> parameters = loaded.get_parameters();
        // The members are two or three handles to one parameter; a loader that made a new object
        // per handle would give more than one here.
        ASSERT_EQ(parameters.size(), 1u);
        // The loaded parameter is a new object, so setting it to 3.0 leaves p at 2.0 for the
        // second pass of the loop.
        EXPECT_NE(identity(parameters[0]), identity(p));
        set(parameters[0], 3.0);
        // One change moves both the real and the imaginary part, from (2, 2) to (3, 3), because
        // both read the same parameter.
        EXPECT_EQ(loaded.getp()->get_sld(source_t()), std::complex<double>(3.0, 3.0));
        EXPECT_EQ(loaded.getp()->get_magnetic_sld(source_t()), with_magnetic ? 3.0 : 0.0);
    }
}

TEST_F(material_record_test, generic_material_round_trip) {
    generic_members g;
    // Two members now hold one parameter, which the reciprocal vector and the parameter count
    // below both depend on.
    g.gy = g.gx;
    g.magnetic_sld = free_parameter(8.0, "m");
    g.magnetic = true;
    material_t loaded = round_trip(g.make());
    std::array<double, 3> sf{}, vector{};
    loaded.getp()->get_structure_factor(source_t(), 1, 2, 3, &sf[0], &sf[1], &sf[2]);
    loaded.getp()->get_reciprocal_vector(1, 2, 3, &vector[0], &vector[1], &vector[2]);
    EXPECT_EQ(loaded.getp()->get_sld(source_t()), std::complex<double>(1.0, 2.0));
    EXPECT_EQ(loaded.getp()->get_magnetic_sld(source_t()), 8.0);
    EXPECT_TRUE(loaded.getp()->is_magnetic());
    EXPECT_EQ(sf, (std::array<double, 3>{3.0, 4.0, 0.25}));
    EXPECT_EQ(vector, (std::array<double, 3>{5.0, 5.0, 7.0}));
    // Nine parameter slots would be 1, 2, 8, 3, 4, 5, 6, 7 plus none for the phase; with gy
    // sharing gx the 6 drops out and seven remain.
    EXPECT_EQ(loaded.get_parameters().size(), 7u);
    // The loaded material is subscribed to its members again.
    const event_log log(loaded);
    set(loaded.get_parameters()[0], 1.25);
    EXPECT_EQ(log.events, std::vector<int>{101});
}

TEST_F(material_record_test, an_empty_material_handle_is_two_zero_words) {
    // In the order read_opening follows, these are the handle's version and a pointer id of zero;
    // no class name comes after them.
    EXPECT_EQ(hex(saved(material_t())), hex(as_string(cat({u32(0), u32(0)}))));
    EXPECT_TRUE(round_trip(material_t()).empty());
}

TEST_F(material_record_test, unit_cells_keep_shared_parameters_shared) {
    const parameter_t a = free_parameter(3.0, "a");
    // Makes a separate free parameter on each call, so the two 90 degree angles are distinct
    // objects and only a is shared.
    const auto constant = [](double v) { return free_parameter(v); };
    const unitcell_t plain(std::make_unique<cell_h>(a, a, constant(5), constant(90), constant(90), constant(120)));
    const unitcell_t outer = strained(free_parameter(0.01), plain);
    for (const unitcell_t& cell : {plain, outer}) {
        const unitcell_t loaded = round_trip(cell);
        EXPECT_EQ(ulvane::test::dynamic_type(loaded.getp()), ulvane::test::dynamic_type(cell.getp()));
        EXPECT_EQ(loaded.getp()->get_volume(), cell.getp()->get_volume());
        EXPECT_EQ(loaded.getp()->get_c(), cell.getp()->get_c());
        const std::vector<parameter_t> parameters = loaded.get_parameters();
        // Had a been loaded once per edge, the loaded cell would report one parameter more than
        // the original.
        ASSERT_EQ(parameters.size(), cell.get_parameters().size());
        for (const parameter_t& p : parameters)
            if (p.getp()->get_name() == "a") set(p, 4.0);
        // Holds for the strained cell too: its a and b are those of the inner cell, unaffected by
        // the strain of 0.01.
        EXPECT_EQ(loaded.getp()->get_a(), 4.0);
        EXPECT_EQ(loaded.getp()->get_b(), 4.0);
        // The original must stay at 3.0, also because the second pass saves the same plain cell
        // again inside the strained one.
        EXPECT_EQ(a.getp()->get_value(), 3.0);
    }
}

TEST_F(material_record_test, gradient_cells_round_trip_over_functors) {
    const variable_t x("x");
    x.set_value(2.0);
    const parameter_t one = free_parameter(1.0, "one");
    // Each angle is a number times the shared parameter one, so a change of one reaches the angles
    // as well as the edges.
    const auto degrees = [&](double v) { return product(free_parameter(v), one); };
    const unitcell_t cell(std::make_unique<gradient_cell_h>(times(x, one), times(x, one), product(one, one),
                                                            degrees(90), degrees(90), degrees(90)));
    const unitcell_t outer(std::make_unique<gradient_strained_h>(times(x, free_parameter(0.5)), cell));
    for (const unitcell_t& original : {cell, outer}) {
        const unitcell_t loaded = round_trip(original);
        EXPECT_EQ(ulvane::test::dynamic_type(loaded.getp()), ulvane::test::dynamic_type(original.getp()));
        EXPECT_EQ(loaded.getp()->get_volume(), original.getp()->get_volume());
        // One variable, and the parameter one, shared by every functor.
        const std::vector<variable_t> variables = loaded.get_variables();
        ASSERT_EQ(variables.size(), 1u);
        variables[0].set_value(3.0);
        // Edge a is x times one: 3 * 1 = 3 now, and 3 * 2 = 6 once one is set to 2 below.
        EXPECT_EQ(loaded.getp()->get_a(), 3.0);
        EXPECT_EQ(loaded.getp()->get_b(), 3.0);
        for (const parameter_t& p : loaded.get_parameters())
            if (p.getp()->get_name() == "one") set(p, 2.0);
        EXPECT_EQ(loaded.getp()->get_a(), 6.0);
        // The angle is now 90 * 2 = 180 degrees, which the getter returns in radians as pi.
        EXPECT_EQ(loaded.getp()->get_alpha(), 3.141592653589793);
    }
}

TEST_F(material_record_test, registered_names_and_default_instances) {
    const char* names[] = {"generic_material_handler",  "amorphous_material_handler",
                           "unitcell_handler",          "gradient_unitcell_handler",
                           "strained_unitcell_handler", "gradient_strained_unitcell_handler"};
    for (const char* name : names) {
        std::size_t hash = 0;
        const auto created = sz::create_registered(name, hash);
        // Goes from name to object and back from the object's dynamic type to the name, so both
        // directions of the registry must agree.
        EXPECT_EQ(sz::registered_name_of(ulvane::test::dynamic_type(created)), name);
        if (auto* material = dynamic_cast<m::abc_material_i*>(created.get())) {
            EXPECT_EQ(material->count_slices(), 1) << name;
            EXPECT_FALSE(material->is_magnetic()) << name;
            // A default instance holds empty handles until a record is loaded into it, so reading
            // a value from it has to fail.
            EXPECT_TRUE(fails_on_empty_handle([&] { material->get_sld(source_t()); })) << name;
        } else {
            auto* cell = dynamic_cast<m::abc_unitcell_i*>(created.get());
            ASSERT_NE(cell, nullptr) << name;
            EXPECT_TRUE(fails_on_empty_handle([&] { cell->get_a(); })) << name;
        }
    }
    const std::size_t known = sz::handlers().nameToHash.size();
    m::register_material_classes();
    m::register_unitcell_classes();
    // Registering the same classes again must add no names.
    EXPECT_EQ(sz::handlers().nameToHash.size(), known);
}

}  // namespace
