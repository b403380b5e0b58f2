/*
 * Tests how a multilayer is flattened into a vector of layer records, from the top medium through
 * the repeated stacks down to the substrate. A rebuild fills the vector, a refresh then fills the
 * cached material and thickness for a source, and the update calls compute wave vectors and
 * interface terms from these. Further tests cover the count that refuses an oversized sample
 * beforehand, the sharing of one layer by several records, and what happens to the cached values
 * when a record is copied or moved.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "scattering/layer/samples.h"
#include "ulvane/scattering/layerinfo/layer_record_limit.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/layerinfo/rebuild_layerinfo.h"

namespace {

using namespace test_samples;
namespace rf = ulvane::scattering::reflectivity;
using c = std::complex<double>;

class layer_records_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_sample_test_classes(); }
};

// Reads the layer behind the record and not the cached m_thickness, so it works right after a
// rebuild, before any refresh.
template <class R>
std::vector<double> thicknesses(const std::vector<R>& records) {
    std::vector<double> values;
    for (const R& record : records) values.push_back(record.getp()->get_thickness());
    return values;
}

TEST_F(layer_records_test, flattening_gives_top_stacks_with_repetitions_and_substrate) {
    const multilayer_t m = make_sample(
        make_layer(100),
        {make_stack(2, {make_layer(1), make_layer(2)}), make_stack(0, {make_layer(7)}), make_stack(1, {make_layer(3)})},
        make_layer(200));
    std::vector<rf::layerinfo_parratt_t> records;
    rf::rebuild_layerinfo(m, records);
    // The first stack appears twice in full, and the layer of thickness 7 is absent because its
    // stack has the count 0.
    EXPECT_EQ(thicknesses(records), (std::vector<double>{100, 1, 2, 1, 2, 3, 200}));
    std::vector<rf::layerinfo_pm_t> bare;
    rf::rebuild_layerinfo(make_sample(make_layer(100), {}, make_layer(200)), bare);
    // Without stacks the two outer layers remain.
    EXPECT_EQ(thicknesses(bare), (std::vector<double>{100, 200}));
}

TEST_F(layer_records_test, a_graded_top_medium_keeps_its_slices_in_depth_order) {
    const graded_materials g(3);
    const material_t graded = g.make<m::gradient_amorphous_material_h<material_t>>(constant(1.0) + g.position(),
                                                                                   constant(0.0), real_t(), false);
    const multilayer_t m =
        make_sample(make_layer(graded, free_parameter(30.0), free_parameter(0.0)), {}, make_layer(200));
    std::vector<rf::layerinfo_matrix_t> records;
    rf::rebuild_layerinfo(m, records);
    // Three slices of the top medium and one record for the substrate.
    ASSERT_EQ(records.size(), 4u);
    std::vector<double> slds;
    for (const auto& record : records) slds.push_back(record.getp()->get_material().getp()->get_sld(source_t()).real());
    // The final 1.0 is the substrate with the default SLD of make_layer, not a fourth slice.
    EXPECT_EQ(slds, (std::vector<double>{1.0, 1.5, 2.0, 1.0}));
}

TEST_F(layer_records_test, a_failed_rebuild_keeps_the_previous_records) {
    multilayer_t m = make_sample(make_layer(100), {make_stack(1, {make_layer(1)})}, make_layer(200));
    std::vector<rf::layerinfo_kinematic_t> records;
    rf::rebuild_layerinfo(m, records);
    // The empty stack is added after a successful rebuild, so the next one fails while the vector
    // already holds three records.
    m.getp()->add(layerstack_t());
    EXPECT_TRUE(error_of([&] {
                    rf::rebuild_layerinfo(m, records);
                }).ends_with("attempt to call method of class with empty implementation"));
    // A rebuild that throws must not leave a partly filled vector: the three earlier records are
    // all still there.
    EXPECT_EQ(thicknesses(records), (std::vector<double>{100, 1, 200}));
    // Two records are the least that is accepted: 1 is refused, and 2 passes.
    EXPECT_EQ(error_of([] { rf::require_two_layer_records(1); }),
              "the sample gives 1 layer records; at least the top medium and the substrate are needed");
    EXPECT_EQ(error_of([] { rf::require_two_layer_records(2); }), "<no exception>");
}

TEST_F(layer_records_test, a_sample_over_the_record_limit_is_refused_before_any_record_is_made) {
    // Counts only: a refused sample of 2^30 records would otherwise take hours and terabytes.
    const auto limit = static_cast<int>(rf::max_layer_records);
    // The count 2^30 = 1073741824 still fits an int but lies far above the limit of 100000.
    layerstack_t mirror = make_stack(1 << 30, {make_layer(1)});
    // A name is quoted in the refusal, while the unnamed stacks further down are identified by
    // their index alone.
    mirror.set_name("Mirror");
    multilayer_t m = make_sample(make_layer(100), {mirror}, make_layer(200));
    std::vector<rf::layerinfo_parratt_t> records;
    // Fills the vector with two records first, which the refused rebuild must leave in place.
    rf::rebuild_layerinfo(make_sample(make_layer(100), {}, make_layer(200)), records);
    EXPECT_EQ(error_of([&] { rf::rebuild_layerinfo(m, records); }),
              "stack 0 of the sample ('Mirror') repeated 1073741824 times takes it past the limit of 100000 layer "
              "records (1 record a repetition)");
    EXPECT_EQ(thicknesses(records), (std::vector<double>{100, 200}));

    // One slice per allowed record, so this layer alone counts as 100000 records.
    const graded_materials g(limit);
    const layer_t graded = make_layer(g.amorphous(), free_parameter(30.0), free_parameter(0.0));
    struct row {
        multilayer_t sample;
        // Empty where the count is expected to raise no objection.
        std::string refusal;
    };
    // In the second sample the top medium and 99999 repetitions make exactly 100000, yet the stack
    // is refused, so the substrate is already included at that point. In the third, the outer
    // layers and 25000 * 2 make 50002, the stack with the count -5 adds nothing, and 25001 * 2
    // more gives 100004.
    const row rows[] = {
        // The top medium and the substrate fill the limit exactly.
        {make_sample(make_layer(1), {make_stack(limit - 2, {make_layer(2)})}, make_layer(3)), ""},
        {make_sample(make_layer(1), {make_stack(limit - 1, {make_layer(2)})}, make_layer(3)),
         "stack 0 of the sample repeated 99999 times takes it past the limit of 100000 layer records (1 record a "
         "repetition)"},
        {make_sample(make_layer(1),
                     {make_stack(limit / 4, {make_layer(2), make_layer(3)}), make_stack(-5, {graded}),
                      make_stack(limit / 4 + 1, {make_layer(2), make_layer(4)})},
                     make_layer(3)),
         "stack 2 of the sample repeated 25001 times takes it past the limit of 100000 layer records (2 records "
         "a repetition)"},
        {make_sample(make_layer(1), {make_stack(2, {make_layer(2), graded})}, make_layer(3)),
         "stack 0 of the sample repeated 2 times takes it past the limit of 100000 layer records (100001 "
         "records a repetition)"},
        {make_sample(make_layer(1), {}, graded),
         "the substrate of the sample takes it past the limit of 100000 layer records (100000 records)"},
        // A stack that cannot be counted ends the count, left to the flattening, which reports it;
        // an empty top medium or substrate counts none.
        {make_sample(make_layer(1), {layerstack_t(), mirror}, make_layer(3)), ""},
        {make_sample(make_layer(1), {mirror}, layer_t()),
         "stack 0 of the sample ('Mirror') repeated 1073741824 times takes it past the limit of 100000 layer "
         "records (1 record a repetition)"},
        {make_sample(make_layer(1), {mirror, layerstack_t()}, make_layer(3)),
         "stack 0 of the sample ('Mirror') repeated 1073741824 times takes it past the limit of 100000 layer "
         "records (1 record a repetition)"},
    };
    // The order of the stacks matters: mirror behind an empty handle is not reached and gives no
    // refusal, whereas mirror in front of one is refused.
    for (const row& r : rows) EXPECT_EQ(rf::count_layer_records(r.sample).refusal, r.refusal);
}

// A record's hash identifies the layer it holds, so equal numbers at two positions mean one shared
// layer.
template <class R>
std::vector<std::uint64_t> layer_identities(const std::vector<R>& records) {
    std::vector<std::uint64_t> identities;
    for (const R& record : records) identities.push_back(record.get_hash_int());
    return identities;
}

TEST_F(layer_records_test, further_positions_and_repetitions_of_a_layer_share_the_layers_of_its_first_visit) {
    // Memory and work follow the distinct layers: a repeated 64-term SLD or a graded layer is
    // copied once, however often it repeats.
    const layer_t a = make_layer(1), b = make_layer(2);
    const graded_materials g(3);
    const layer_t graded = make_layer(g.make<m::gradient_amorphous_material_h<material_t>>(
                                          constant(1.0) + g.position(), constant(0.0), real_t(), false),
                                      free_parameter(30.0), free_parameter(0.0));
    const multilayer_t m = make_sample(
        make_layer(100), {make_stack(3, {a, b, a}), make_stack(2, {b, graded}), make_stack(0, {a})}, make_layer(200));
    std::vector<rf::layerinfo_parratt_t> records;
    rf::rebuild_layerinfo(m, records);
    // There are 19 records: the top medium, 3 * 3 for the first stack, 2 * (1 + 3) for the second,
    // none for the third, and the substrate.
    EXPECT_EQ(thicknesses(records),
              (std::vector<double>{100, 1, 2, 1, 1, 2, 1, 1, 2, 1, 2, 10, 10, 10, 2, 10, 10, 10, 200}));
    const std::vector<std::uint64_t> id = layer_identities(records);
    // Positions of a: 1, 3, 4, 6, 7, 9; of b: 2, 5, 8, 10, 14; the slices 11-13 again as 15-17.
    for (std::size_t i : {3, 4, 6, 7, 9}) EXPECT_EQ(id[i], id[1]) << i;
    for (std::size_t i : {5, 8, 10, 14}) EXPECT_EQ(id[i], id[2]) << i;
    // One repetition of the second stack is four records long, b and three slices, so slice 11
    // returns as 15.
    for (std::size_t i : {11, 12, 13}) EXPECT_EQ(id[i + 4], id[i]) << i;
    const std::set<std::uint64_t> distinct(id.begin(), id.end());
    // The top medium, a, b, three slices and the substrate make seven layers.
    EXPECT_EQ(distinct.size(), 7u);
    // The records share layers with each other but not with the sample: a, b and graded themselves
    // do not occur among them.
    for (const layer_t& own : {a, b, graded}) EXPECT_FALSE(distinct.contains(own.get_hash_int()));
    rf::refresh_layerinfo(records, source_t());
    std::vector<double> slds;
    // Records that share a layer still have a cached material each, and the refresh has to fill
    // all of them. The range covers the slices, then b with its SLD of 1.0, then the slices again.
    for (std::size_t i = 11; i < 18; ++i) slds.push_back(records[i].m_material.getp()->get_sld(source_t()).real());
    EXPECT_EQ(slds, (std::vector<double>{1.0, 1.5, 2.0, 1.0, 1.0, 1.5, 2.0}));
}

TEST_F(layer_records_test, a_stack_of_no_layer_costs_nothing_however_often_it_repeats) {
    // Each flattening walked all 2^31 - 1 repetitions: 7 to 10 s, 90 s under the fuzz build.
    const multilayer_t m = make_sample(
        make_layer(100), {make_stack(2147483647, {}), make_stack(2, {make_layer(1)}), make_stack(2147483647, {})},
        make_layer(200));
    std::vector<rf::layerinfo_kinematic_t> records;
    rf::rebuild_layerinfo(m, records);
    EXPECT_EQ(thicknesses(records), (std::vector<double>{100, 1, 1, 200}));
    // The count agrees with the flattening: 1 + 2 + 1, with nothing from the empty stacks.
    EXPECT_EQ(rf::count_layer_records(m).records, 4u);
    // This visit leaves out the top medium and the substrate and must skip the empty stacks as
    // well.
    EXPECT_EQ(visited_thicknesses([&](auto visitor) { m.visit_stack_layers(visitor); }), (std::vector<double>{1, 1}));
}

// A material whose slice count runs out of memory.
class exhausting_material_h : public amorphous_h {
public:
    using amorphous_h::amorphous_h;
    // Overridden so that a clone keeps this type and with it the count_slices that throws.
    exhausting_material_h* clone() const override { return new exhausting_material_h(*this); }
    int count_slices() const override { throw std::bad_alloc(); }
};

TEST_F(layer_records_test, an_error_of_the_count_itself_is_not_taken_for_no_refusal) {
    // Only an empty handle or a count setting without an int leave a part to the flattening.
    const layer_t exhausting = make_layer(material_t(std::make_unique<exhausting_material_h>(
                                              free_parameter(1.0), free_parameter(0.0), parameter_t(), false)),
                                          free_parameter(1.0), free_parameter(0.0));
    // The throwing layer stands in a stack in one sample and as the substrate in the other,
    // because the error must get through from either part of the count.
    for (const multilayer_t& m : {make_sample(make_layer(1), {make_stack(1, {exhausting})}, make_layer(2)),
                                  make_sample(make_layer(1), {}, exhausting)})
        EXPECT_THROW(rf::count_layer_records(m), std::bad_alloc);
}

TEST_F(layer_records_test, copies_share_the_layer_and_start_with_fresh_caches) {
    std::vector<rf::layerinfo_matrix_t> records;
    rf::rebuild_layerinfo(make_sample(make_layer(1), {}, make_layer(2)), records);
    rf::refresh_layerinfo(records, make_source(1, 1.8, "A"));
    // A value set by hand, so that a copy which took the cache along would show 3 instead of 0.
    records[0].m_kz = 3.0;
    EXPECT_FALSE(records[0].m_material.empty());
    // The copy refers to the same layer, but its material and source are empty and its numbers are
    // back at their initial values.
    const rf::layerinfo_matrix_t copy(records[0]);
    EXPECT_TRUE(same_object(copy, records[0]));
    EXPECT_TRUE(copy.m_material.empty());
    EXPECT_TRUE(copy.m_source.empty());
    EXPECT_EQ(copy.m_kz, c(0.0));
    // This member starts at 1, unlike m_kz and the matrix element, which start at 0.
    EXPECT_EQ(copy.m_stack_s12, c(1.0));
    EXPECT_EQ(copy.m_matrix.a00(), c(0.0));
    // Unlike a copy, clone makes a new layer. The caller owns the returned record, hence the
    // unique_ptr.
    std::unique_ptr<rf::layerinfo_matrix_t::layer_record_t> clone(records[0].clone());
    EXPECT_FALSE(same_object(*clone, records[0]));
    EXPECT_EQ(clone->getp()->get_thickness(), 1.0);
    rf::layerinfo_matrix_t target(records[1]);
    target.m_kz = 5.0;
    // Moving transfers the layer and leaves the cached values behind: the target keeps its own
    // m_kz of 5 instead of taking 3, so its caches do not belong to the layer it now holds. The
    // source ends up empty.
    target = std::move(records[0]);
    EXPECT_EQ(target.m_kz, c(5.0));
    EXPECT_EQ(target.getp()->get_thickness(), 1.0);
    EXPECT_TRUE(records[0].empty());
}

TEST_F(layer_records_test, refresh_and_interface_terms_against_hand_values) {
    // Top SLD 0, film SLD 1e-3 + 1e-5 i, σ = 0 on the film's top interface.
    const multilayer_t m = make_sample(make_layer(sld(0.0), free_parameter(0.0), free_parameter(0.0)), {},
                                       make_layer(sld(1e-3, 1e-5), free_parameter(15.0), free_parameter(0.0)));
    std::vector<rf::layerinfo_matrix_t> records;
    rf::rebuild_layerinfo(m, records);
    rf::refresh_layerinfo(records, source_t());
    EXPECT_EQ(records[1].m_thickness, 15.0);
    const double k = 0.05;
    // The top record is given -k and stores m_kz as +k. It is updated first because the film's
    // update receives it as an argument.
    records[0].update_top(-k);
    records[1].update_interface(k, records[0], records[0]);
    // The factor is 4π. The real part under the root is 0.0025 - 0.01257 = -0.01007, so k2 is
    // almost purely imaginary, about 0.0006 - 0.1003i.
    const c k2 = std::sqrt(c(k * k) - 12.566370614359172 * c(1e-3, 1e-5));
    EXPECT_EQ(records[0].m_kz, c(k));
    EXPECT_LE(std::abs(records[1].m_kz - k2), 1e-16);
    // With sigma 0 no roughness factor enters, so the plain terms can be compared directly; they
    // add up to 1.
    const c m_plain = (k - k2) / (2 * k), p_plain = (k + k2) / (2 * k);
    EXPECT_LE(std::abs(records[1].m_refraction_minus - m_plain), 1e-15);
    EXPECT_LE(std::abs(records[1].m_refraction_plus - p_plain), 1e-15);
    // The imaginary part of k2 is negative, so this factor grows instead of decaying: its size is
    // about exp(0.1003 * 15) = 4.5.
    const c e = std::exp(c(0, 1) * k2 * 15.0);
    EXPECT_LE(std::abs(records[1].m_matrix.a00() - e / p_plain), 1e-14);
    EXPECT_LE(std::abs(records[1].m_matrix.a10() - m_plain / p_plain), 1e-15);

    std::vector<rf::layerinfo_parratt_t> parratt;
    rf::rebuild_layerinfo(m, parratt);
    rf::refresh_layerinfo(parratt, source_t());
    // The top record is the last argument in both calls, for itself too. Both wave vectors have to
    // be set before the coefficient below is taken from the two records.
    rf::update_wave_vector(parratt[0], k, parratt[0]);
    rf::update_wave_vector(parratt[1], k, parratt[0]);
    // This equals m_plain / p_plain, as the divisor 2k cancels, so both kinds of record are held
    // to the same value at this interface.
    EXPECT_LE(std::abs(parratt[1].fresnel_coefficient(parratt[0]) - (k - k2) / (k + k2)), 1e-15);
}

}  // namespace
