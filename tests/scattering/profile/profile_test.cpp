/*
 * Evaluates the SLD of layered samples at chosen depths and compares it with an error-function
 * blend around each interface and the plain layer value elsewhere. A depth variable feeds the
 * profile functor through a probe, and the functor keeps one record per layer, whose hashes show
 * whether a change to the sample refreshed the records or rebuilt them. Profile and sample stay
 * connected, so the tests edit the sample and evaluate again without making a new profile. Copies,
 * archives, an absent multilayer and a rejected layer are covered too. Each test registers the
 * classes before it builds a sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "scattering/layer/samples.h"
#include "support/archive_bytes.h"
#include "ulvane/scattering/profile/profile_registration.h"
#include "ulvane/scattering/profile/profile_sld0_h.h"

namespace {

using namespace test_samples;
namespace sz = ulvane::core::serialization;
using c = std::complex<double>;
using cf_t = ulvane::core::functor_t<c>;
using profile_h = ulvane::scattering::profile::profile_sld0_h<cf_t>;

const c top_sld(0.5, 0.05), film_sld(2.0, 0.2), substrate_sld(4.0, 0.4);
// With the 20-thick film the windows are about [-6.36, 6.36) and [11.51, 28.49). They do not
// overlap, so depth 10 is pure film.
const double film_sigma = 1.5, substrate_sigma = 2.0;

// The value an error-function interface of width σ gives at dz below it, written as a step
// from `above` to `below`.
c blend(double dz, double sigma, c above, c below) {
    // At dz = 0 this is the mean of both sides. The shortened √2 matters: more digits here alone
    // would shift the erf argument by some 2e-12 of itself, which the 1e-15 tolerance of
    // expect_close would notice near an interface.
    return above + (below - above) * 0.5 * (1.0 + std::erf(dz / (sigma * 1.41421356237)));
}

// Half the width of a blend: at this distance the erf argument is 3. For σ = 1.5 it is about
// 6.364.
double window(double sigma) { return sigma * 3.0 * 1.41421356237; }

void register_profile_test_classes() {
    register_sample_test_classes();
    ulvane::scattering::profile::register_profile_classes();
}

// Members are initialised in the order of declaration, so z, thickness and sample must stay above
// the profile built from them. The top layer's roughness of 9.0 belongs to no interface; it must
// not influence any value.
struct profile_fixture {
    variable_t z{"z"};
    parameter_t thickness = free_parameter(20.0, "d");
    multilayer_t sample = make_sample(
        make_layer(sld(top_sld.real(), top_sld.imag()), free_parameter(0.0), free_parameter(9.0)),
        {make_stack(1, {make_layer(sld(film_sld.real(), film_sld.imag()), thickness, free_parameter(film_sigma))})},
        make_layer(sld(substrate_sld.real(), substrate_sld.imag()), free_parameter(0.0),
                   free_parameter(substrate_sigma)));
    cf_t profile{std::make_unique<profile_h>(test_functors::probe(z), sample, source_t())};

    // Leaves z at this depth, so a later evaluation of anything else that reads z uses it too.
    c at(double depth) {
        z.set_value(depth);
        return profile.getp()->evaluate();
    }
    const profile_h& impl() const { return dynamic_cast<const profile_h&>(*profile.getp()); }
};

// The tolerance is relative to |expected|, so an expected value of zero would demand an exact
// match.
void expect_close(c value, c expected, double tolerance = 1e-15) {
    EXPECT_LE(std::abs(value - expected), tolerance * std::abs(expected)) << value << " vs " << expected;
}

TEST(profile, windows_are_half_open_and_blend_by_erf) {
    register_profile_test_classes();
    profile_fixture f;
    const double w1 = window(film_sigma), w2 = window(substrate_sigma), d = 20.0;
    expect_close(f.at(-w1), blend(-w1, film_sigma, top_sld, film_sld));
    // Just outside the lower edge the value is exactly the top SLD, while the edge itself, checked
    // above, still blends. The upper edge is the reverse: at w1 the film value is already exact.
    EXPECT_EQ(f.at(-w1 - 1e-9), top_sld);
    EXPECT_EQ(f.at(w1), film_sld);
    EXPECT_EQ(f.at(10.0), film_sld);
    expect_close(f.at(0.3), blend(0.3, film_sigma, top_sld, film_sld));
    expect_close(f.at(d - w2), blend(-w2, substrate_sigma, film_sld, substrate_sld));
    const double almost = d + w2 - 1e-9;
    expect_close(f.at(almost), blend(almost - d, substrate_sigma, film_sld, substrate_sld));
    // A check that does not go through blend: 0.5·(1 - erf(3)) is about 1.1045e-5, the share of
    // the film left at the edge. The rounded constant needs the looser tolerance.
    expect_close(f.at(almost), substrate_sld + (film_sld - substrate_sld) * 1.1045e-5, 1e-9);
    EXPECT_EQ(f.at(d + w2), substrate_sld);
    // Comparisons with NaN are false, so a NaN depth lies in no window and above no boundary and
    // ends in the substrate.
    EXPECT_EQ(f.at(std::numeric_limits<double>::quiet_NaN()), substrate_sld);
}

TEST(profile, a_sharp_interface_and_a_sample_without_stacks) {
    register_profile_test_classes();
    variable_t z{"z"};
    const multilayer_t bare = make_sample(make_layer(sld(1.0), free_parameter(0.0), free_parameter(0.0)), {},
                                          make_layer(sld(3.0), free_parameter(0.0), free_parameter(0.0)));
    cf_t sharp(std::make_unique<profile_h>(test_functors::probe(z), bare, source_t()));
    z.set_value(0.0);
    // Zero roughness gives an empty window, and the interface depth itself belongs to the lower
    // side.
    EXPECT_EQ(sharp.getp()->evaluate(), c(3.0));
    z.set_value(-1e-12);
    EXPECT_EQ(sharp.getp()->evaluate(), c(1.0));
    bare.getp()->get_substrate().getp()->get_roughness();
    const parameter_t sigma = free_parameter(1.0);
    // The roughness is replaced after the profile has been evaluated, so the next values show that
    // it follows the change.
    bare.getp()->get_substrate().getp()->set_roughness(roughness(sigma));
    // The window is now about ±4.243: the first depth lies just above it, the last on its excluded
    // upper edge.
    for (double depth : {-window(1.0) - 0.1, -0.5, 0.0, 2.0, window(1.0)}) {
        z.set_value(depth);
        const c expected = depth < -window(1.0)  ? c(1.0)
                           : depth < window(1.0) ? blend(depth, 1.0, c(1.0), c(3.0))
                                                 : c(3.0);
        expect_close(sharp.getp()->evaluate(), expected);
    }
}

TEST(profile, a_value_change_refreshes_and_a_structural_change_rebuilds) {
    register_profile_test_classes();
    profile_fixture f;
    ASSERT_EQ(f.impl().records().size(), 3u);
    const std::uint64_t film = f.impl().records()[1].get_hash_int();
    // Depth 25 is 5 below the substrate interface at 20. Once the film is 40 thick, that window
    // starts near 31.5 and the same depth is pure film.
    expect_close(f.at(25.0), blend(5.0, substrate_sigma, film_sld, substrate_sld));
    set(f.thickness, 40.0);
    EXPECT_EQ(f.impl().records()[1].get_hash_int(), film);
    EXPECT_EQ(f.at(25.0), film_sld);
    // The new layer spans 40 to 60 and the substrate window starts near 51.5, so depth 42 gives
    // exactly 7.
    f.sample.getp()->add(make_stack(1, {make_layer(20.0, 0.0, 7.0)}));
    ASSERT_EQ(f.impl().records().size(), 4u);
    EXPECT_NE(f.impl().records()[1].get_hash_int(), film);
    EXPECT_EQ(f.at(42.0), c(7.0));
}

// Unlike the reflectivity calculators' records, the profile's keep a private copy of each
// material and take a negative thickness as it is.
TEST(profile, records_keep_material_copies_and_any_thickness) {
    register_profile_test_classes();
    profile_fixture f;
    EXPECT_EQ(f.at(10.0), film_sld);
    // This reference outlives the thickness change below only because a value change keeps the
    // records; a structural change would replace them.
    const auto& film = f.impl().records()[1];
    EXPECT_NE(film.m_material.get_hash_int(), film.getp()->get_material().get_hash_int());
    EXPECT_EQ(film.m_material.getp()->get_sld(source_t()), film_sld);
    set(f.thickness, -5.0);
    // z = 0 lies in the window of the film's top interface, z = 10 below every window.
    expect_close(f.at(0.0), blend(0.0, film_sigma, top_sld, film_sld));
    // The substrate interface is now at -5 and its window ends near 3.49, the film's near 6.36.
    EXPECT_EQ(f.at(10.0), substrate_sld);
    EXPECT_EQ(film.m_thickness, -5.0);
}

// The records of a repeated layer share one copy of its material: 20,000 repetitions of a 64-term
// SLD made 20,000 copies at every refresh.
TEST(profile, the_records_of_a_repeated_layer_share_one_copy_of_its_material) {
    register_profile_test_classes();
    variable_t z("z");
    const layer_t film = make_layer(sld(film_sld.real(), film_sld.imag()), free_parameter(10.0), free_parameter(0.0));
    const layer_t other = make_layer(sld(7.0), free_parameter(5.0), free_parameter(0.0));
    cf_t profile(std::make_unique<profile_h>(
        test_functors::probe(z), make_sample(make_layer(0.0), {make_stack(3, {film, other})}, make_layer(200.0)),
        source_t()));
    const auto& records = dynamic_cast<const profile_h&>(*profile.getp()).records();
    // One repetition is 15 thick, film then other: 35 is 5 into the third film and 44 is 4 into
    // the third other layer.
    for (const auto& [depth, expected] : {std::pair{5.0, film_sld}, {12.0, c(7.0)}, {35.0, film_sld}, {44.0, c(7.0)}}) {
        z.set_value(depth);
        EXPECT_EQ(profile.getp()->evaluate(), expected) << depth;
    }
    // Top, three times two layers, substrate: the film sits at 1, 3 and 5, the other layer at 2, 4
    // and 6.
    ASSERT_EQ(records.size(), 8u);
    for (std::size_t i : {3, 5}) EXPECT_EQ(records[i].m_material.get_hash_int(), records[1].m_material.get_hash_int());
    EXPECT_NE(records[2].m_material.get_hash_int(), records[1].m_material.get_hash_int());
    EXPECT_NE(records[1].m_material.get_hash_int(), film.getp()->get_material().get_hash_int());
}

TEST(profile, clones_and_loads_evaluate_alike) {
    register_profile_test_classes();
    profile_fixture f;
    cf_t copy(ulvane::core::deep_copy, f.profile);
    const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, f.profile); });
    cf_t loaded;
    archive_bytes::read(bytes, [&](auto& ar) { sz::load_functor_t(ar, loaded); });
    for (double depth : {-10.0, -1.0, 3.0, 15.0, 19.0, 30.0}) {
        // Must come before the copy's evaluation: it sets z, which the deep copy still reads.
        const c expected = f.at(depth);
        EXPECT_EQ(copy.getp()->evaluate(), expected) << depth;
    }
    // The loaded profile reads a depth variable of its own.
    std::vector<variable_t> variables = loaded.get_variables();
    ASSERT_EQ(variables.size(), 1u);
    variables[0].set_value(15.0);
    EXPECT_EQ(loaded.getp()->evaluate(), f.at(15.0));
}

TEST(profile, without_a_multilayer_it_saves_loads_and_refuses_to_evaluate) {
    register_profile_test_classes();
    variable_t z{"z"};
    // Construction accepts an empty multilayer; the error comes only from evaluation, with the
    // same text after a load and a clone.
    cf_t empty(std::make_unique<profile_h>(test_functors::probe(z), multilayer_t(), source_t()));
    const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, empty); });
    cf_t loaded;
    archive_bytes::read(bytes, [&](auto& ar) { sz::load_functor_t(ar, loaded); });
    ASSERT_FALSE(loaded.empty());
    cf_t copy(ulvane::core::deep_copy, loaded);
    for (cf_t* profile : {&empty, &loaded, &copy})
        EXPECT_EQ(error_of([&] { profile->getp()->evaluate(); }),
                  "the sample gives 0 layer records; at least the top medium and the substrate are needed");
}

}  // namespace

namespace {

TEST(profile, a_sample_that_cannot_be_flattened_is_reported_and_the_records_stay) {
    register_profile_test_classes();
    profile_fixture f;
    const std::uint64_t film = f.impl().records()[1].get_hash_int();
    EXPECT_TRUE(error_of([&] {
                    f.sample.getp()->set_top_layer(layer_t());
                }).ends_with("attempt to call method of class with empty implementation"));
    // The failed call must leave both the number of records and their identity untouched.
    ASSERT_EQ(f.impl().records().size(), 3u);
    EXPECT_EQ(f.impl().records()[1].get_hash_int(), film);
    // A valid layer afterwards still triggers a rebuild, so the failure does not cut the profile
    // off from its sample.
    f.sample.getp()->set_top_layer(make_layer(sld(1.0), free_parameter(0.0), free_parameter(0.0)));
    EXPECT_NE(f.impl().records()[1].get_hash_int(), film);
    EXPECT_EQ(f.at(-100.0), c(1.0));
}

}  // namespace
