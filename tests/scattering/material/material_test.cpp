/*
 * Checks how amorphous and generic materials answer for scattering length density, structure
 * factor, reciprocal vector and magnetism, and what their copies, clones and slices share with
 * them. Materials are built from handles that a test may keep; changing a kept handle afterwards
 * acts on the finished material, and an event log bound beforehand shows whether the material was
 * told. The last test swaps the parameters for functors of one variable and counts calls of a
 * protected update hook, which pins how often a query refreshes its members.
 */
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scattering/material/materials.h"
#include "support/dynamic_type.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace test_materials;
using ulvane::core::deep_copy;

// Sources of every kind a material may be handed, the empty one included.
std::vector<source_t> any_sources() {
    return {source_t(), make_source(0, 1.54, "A"), make_source(1, 0.18, "nm"), make_source(2, 1.0, "")};
}

// Covers the origin, single-axis reflections and a mixed one with a negative index, so an answer
// that depends on hkl would differ between entries.
const std::vector<std::array<int, 3>> reflections{{0, 0, 0}, {1, 0, 0}, {0, 0, 7}, {-4, 2, 3}};

std::array<double, 3> structure_factor(const material_t& material, const source_t& source, std::array<int, 3> hkl) {
    // Filled with -1, which no test expects, so an output that the material leaves unwritten
    // cannot pass for the 0.0 that an amorphous material has to write.
    std::array<double, 3> out{-1.0, -1.0, -1.0};
    material.getp()->get_structure_factor(source, hkl[0], hkl[1], hkl[2], &out[0], &out[1], &out[2]);
    return out;
}

std::array<double, 3> reciprocal_vector(const material_t& material, std::array<int, 3> hkl) {
    std::array<double, 3> out{-1.0, -1.0, -1.0};
    material.getp()->get_reciprocal_vector(hkl[0], hkl[1], hkl[2], &out[0], &out[1], &out[2]);
    return out;
}

TEST(amorphous_material, sld_is_its_two_parameters_whatever_the_source) {
    const material_t material = amorphous(free_parameter(2.5e-6), free_parameter(-1e-8));
    for (const source_t& source : any_sources()) {
        // The comparison is exact because both parameter values must come back unchanged. The
        // first source is empty, so get_sld of an amorphous material has to work without one.
        EXPECT_EQ(material.getp()->get_sld(source), std::complex<double>(2.5e-6, -1e-8));
        for (const auto& hkl : reflections) {
            EXPECT_EQ(structure_factor(material, source, hkl), (std::array<double, 3>{0.0, 0.0, 0.0}));
            EXPECT_EQ(reciprocal_vector(material, hkl), (std::array<double, 3>{0.0, 0.0, 0.0}));
        }
    }
    EXPECT_FALSE(material.getp()->is_crystal());
    EXPECT_EQ(material.getp()->count_slices(), 1);
}

TEST(generic_material, answers_its_numbers_for_every_reflection) {
    const generic_members g;
    const material_t material = g.make();
    for (const source_t& source : any_sources()) {
        EXPECT_EQ(material.getp()->get_sld(source), std::complex<double>(1.0, 2.0));
        for (const auto& hkl : reflections) {
            EXPECT_EQ(structure_factor(material, source, hkl), (std::array<double, 3>{3.0, 4.0, 0.25}));
            EXPECT_EQ(reciprocal_vector(material, hkl), (std::array<double, 3>{5.0, 6.0, 7.0}));
        }
    }
    EXPECT_TRUE(material.getp()->is_crystal());
    EXPECT_EQ(material.getp()->count_slices(), 1);
}

TEST(generic_material, a_phase_of_another_kind_is_refused) {
    generic_members g;
    // Text that spells a number is not converted: the setting holds a string where the phase is
    // read as a double, so the variant access throws.
    g.sf_phase = string_setting("Structure factor phase", "0.25");
    EXPECT_THROW(structure_factor(g.make(), source_t(), {1, 0, 0}), std::bad_variant_access);
}

// The magnetic rules: the amorphous material counts its magnetic SLD only while its flag is set,
// the generic one whenever it has one; either reports its flag as is.
TEST(material, magnetic_flag_rules) {
    struct row {
        bool generic;
        bool flag;
        bool has_magnetic;
        std::optional<double> magnetic_sld;  // none: the read fails
        // Number of direct members that members() finds: two parameters for the amorphous material
        // and seven for the generic one, plus one if the magnetic handle is filled. An empty
        // handle is not visited.
        std::size_t member_count;
    };
    // With the flag set and an empty handle, the amorphous material goes by its flag, reads the
    // handle and fails, while the generic one gives 0.0. With a filled handle and no flag, they
    // give 0.0 and 2.0.
    const row rows[] = {
        {false, false, true, 0.0, 3}, {false, true, true, 2.0, 3}, {false, false, false, 0.0, 2},
        {false, true, false, {}, 2},  {true, false, true, 2.0, 8}, {true, true, true, 2.0, 8},
        {true, false, false, 0.0, 7}, {true, true, false, 0.0, 7},
    };
    for (const row& r : rows) {
        const parameter_t magnetic = r.has_magnetic ? free_parameter(2.0, "m") : parameter_t();
        generic_members g;
        g.magnetic_sld = magnetic;
        g.magnetic = r.flag;
        // make() copies the fields as they stand, so the magnetic SLD and the flag have to be set
        // on g before this point.
        material_t material =
            r.generic ? g.make() : amorphous(free_parameter(1.0), free_parameter(0.0), magnetic, r.flag);
        const std::string where = std::string(r.generic ? "generic" : "amorphous") + (r.flag ? ", flag" : ", no flag") +
                                  (r.has_magnetic ? ", magnetic SLD" : ", none");
        if (r.magnetic_sld)
            EXPECT_EQ(material.getp()->get_magnetic_sld(source_t()), *r.magnetic_sld) << where;
        else
            EXPECT_TRUE(fails_on_empty_handle([&] { material.getp()->get_magnetic_sld(source_t()); })) << where;
        EXPECT_EQ(material.getp()->is_magnetic(), r.flag) << where;
        EXPECT_EQ(members(material).size(), r.member_count) << where;
    }
}

TEST(material, members_are_visited_in_field_order) {
    const parameter_t re = free_parameter(1.0), im = free_parameter(2.0), magnetic = free_parameter(3.0);
    material_t plain = amorphous(re, im, magnetic);
    EXPECT_EQ(members(plain), identities(re, im, magnetic));

    generic_members g;
    g.magnetic_sld = magnetic;
    material_t generic = g.make();
    // The magnetic SLD is visited fifth, after the structure factor pair, although the constructor
    // takes it third. The phase is absent because it is a setting, not an entity member.
    EXPECT_EQ(members(generic), identities(g.sld_re, g.sld_im, g.sf_re, g.sf_im, magnetic, g.gx, g.gy, g.gz));
}

TEST(material, only_name_and_notes_are_settings) {
    for (material_t material : {amorphous(free_parameter(1.0), free_parameter(2.0)), generic_members().make()}) {
        std::vector<std::string> names;
        // The generic material also holds a phase setting, which must stay out of this list.
        material.visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
        EXPECT_EQ(names, (std::vector<std::string>{"Name", "Notes"}));
    }
}

TEST(material, a_member_change_reaches_the_material) {
    const parameter_t re = free_parameter(1.0);
    const material_t material = amorphous(re, free_parameter(2.0));
    // Bound before the change, since the log can only record events raised after it starts
    // listening.
    const event_log log(material);
    set(re, 4.0);
    // One change of one parameter must arrive exactly once.
    EXPECT_EQ(log.events, std::vector<int>{101});
    EXPECT_EQ(material.getp()->get_sld(source_t()).real(), 4.0);
}

TEST(generic_material, the_phase_is_shared_by_copies_and_raises_no_event) {
    const generic_members g;
    const material_t material = g.make();
    const material_t copy(deep_copy, material);
    const event_log log(material);
    set(g.sf_phase, 0.75);
    // No event tells users of a new phase, yet the reads below give 0.75 instead of the initial
    // 0.25, so the material cannot be answering from a value stored at construction.
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(structure_factor(material, source_t(), {1, 1, 1})[2], 0.75);
    EXPECT_EQ(structure_factor(copy, source_t(), {1, 1, 1})[2], 0.75);
}

TEST(material, the_only_slice_is_a_copy_sharing_the_free_parameters) {
    const parameter_t p = free_parameter(1.0);
    const generic_members g;
    for (const material_t& material :
         {amorphous(p, ulvane::core::make_plus_parameter(p, free_parameter(1.0))), g.make()}) {
        // Index 1 is the first one out of range, as the slice count is 1.
        EXPECT_EQ(error_of([&] { material.getp()->make_slice(1); }), "Index is out of range");
        // make_slice gives a handler rather than a handle, so it is wrapped before it can be
        // queried or compared like any other material.
        const material_t slice = material_t::make_from_handler(material.getp()->make_slice(0));
        EXPECT_NE(identity(slice), identity(material));
        EXPECT_EQ(ulvane::test::dynamic_type(slice.getp()), ulvane::test::dynamic_type(material.getp()));
        EXPECT_EQ(slice.getp()->get_sld(source_t()), material.getp()->get_sld(source_t()));
    }
    // The expression p + 1 is copied, and still follows p.
    const material_t material = amorphous(p, ulvane::core::make_plus_parameter(p, free_parameter(1.0)));
    const material_t slice = material_t::make_from_handler(material.getp()->make_slice(0));
    set(p, 3.0);
    // The slice was made while p was 1. After the change it reads p = 3 for the real part and p +
    // 1 = 4 for the imaginary part.
    EXPECT_EQ(slice.getp()->get_sld(source_t()), std::complex<double>(3.0, 4.0));
}

TEST(material_handle, copies_and_clones) {
    const material_t empty;
    // Deep copying an empty handle gives another empty handle, whereas clone() on it fails.
    EXPECT_TRUE(material_t(deep_copy, empty).empty());
    // The delete only matters if clone() returns after all; the object would leak otherwise.
    EXPECT_TRUE(fails_on_empty_handle([&] { delete empty.clone(); }));

    const parameter_t p = free_parameter(1.0);
    const material_t material = amorphous(p, free_parameter(0.0));
    const material_t shared = material;
    EXPECT_EQ(identity(shared), identity(material));
    // clone() returns a bare pointer that the caller owns, hence the unique_ptr.
    const std::unique_ptr<material_t> clone(material.clone());
    EXPECT_NE(identity(*clone), identity(material));
    // The log listens to the clone alone. It still hears the change of p, because the free
    // parameter is shared although the material is not.
    const event_log log(*clone);
    set(p, 2.0);
    EXPECT_EQ(log.events, std::vector<int>{101});
    EXPECT_EQ(clone->getp()->get_sld(source_t()).real(), 2.0);
}

// A family over functor members whose update counts its calls: the hook of the graded materials.
template <class Base>
class counting_h : public Base {
public:
    using Base::Base;
    // Keeps copies in the counting class, which updates_of needs for its cast. The current count
    // is copied along with the members.
    counting_h* clone() const override { return new counting_h(*this); }
    // Mutable because update() is const and is reached through const handlers.
    mutable int updates = 0;

protected:
    void update() const override { ++updates; }
};

using counting_amorphous_h = counting_h<m::abc_amorphous_material_h<material_t, real_t>>;
using counting_generic_h = counting_h<m::abc_generic_material_h<material_t, real_t>>;

// Runs one query and returns how many update() calls it made. H must be the counting class the
// material really has, or the reference cast throws std::bad_cast. The count is reset first, since
// earlier reads have already raised it.
template <class H>
int updates_of(const material_t& material, void (*operation)(const m::abc_material_i&)) {
    const auto& h = dynamic_cast<const H&>(*material.getp());
    h.updates = 0;
    operation(h);
    return h.updates;
}

TEST(material_family, members_of_functors_are_read_after_an_update_each) {
    const variable_t x("x");
    // Each call makes a separate functor over the same x, so one set_value moves all members
    // together.
    const auto f = [&] { return test_functors::probe(x); };
    // The flag has to be true here: without it the amorphous material would give 0.0 instead of
    // reading its magnetic functor.
    const material_t plain(std::make_unique<counting_amorphous_h>(f(), f(), f(), true));
    const material_t generic(
        std::make_unique<counting_generic_h>(f(), f(), f(), f(), f(), phase_setting(0.5), f(), f(), f(), true));
    x.set_value(0.5);
    EXPECT_EQ(plain.getp()->get_sld(source_t()), std::complex<double>(0.5, 0.5));
    EXPECT_EQ(generic.getp()->get_magnetic_sld(source_t()), 0.5);

    using op = void (*)(const m::abc_material_i&);
    // These lambdas capture nothing, which is what lets them convert to plain function pointers.
    const op sld = [](const m::abc_material_i& h) { h.get_sld(source_t()); };
    const op magnetic = [](const m::abc_material_i& h) { h.get_magnetic_sld(source_t()); };
    const op sf = [](const m::abc_material_i& h) {
        double a, b, c;
        h.get_structure_factor(source_t(), 1, 0, 0, &a, &b, &c);
    };
    const op g = [](const m::abc_material_i& h) {
        double a, b, c;
        h.get_reciprocal_vector(1, 0, 0, &a, &b, &c);
    };
    EXPECT_EQ(updates_of<counting_amorphous_h>(plain, sld), 2);
    EXPECT_EQ(updates_of<counting_amorphous_h>(plain, magnetic), 1);
    // The amorphous structure factor and reciprocal vector are plain zeros, but each query still
    // costs one update.
    EXPECT_EQ(updates_of<counting_amorphous_h>(plain, sf), 1);
    EXPECT_EQ(updates_of<counting_amorphous_h>(plain, g), 1);
    EXPECT_EQ(updates_of<counting_generic_h>(generic, sld), 2);
    EXPECT_EQ(updates_of<counting_generic_h>(generic, magnetic), 1);
    // Two updates for the two magnitudes; the phase is a setting and adds none. The vector below
    // needs three, one for each component.
    EXPECT_EQ(updates_of<counting_generic_h>(generic, sf), 2);
    EXPECT_EQ(updates_of<counting_generic_h>(generic, g), 3);

    // A copy clones the functors, which still read the same variable.
    const material_t copy(deep_copy, plain);
    // Unlike free parameters, which deep copies share, functors are duplicated and so have new
    // identities.
    EXPECT_NE(members(copy), members(plain));
    x.set_value(2.0);
    EXPECT_EQ(copy.getp()->get_sld(source_t()), std::complex<double>(2.0, 2.0));
}

}  // namespace
