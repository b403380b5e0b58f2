/*
 * Checks a multilayer sample through its handle: stack order and index limits, thickness sums,
 * layer visits, change events, deep copies and the serialized record. Samples are built from
 * layers with distinct thicknesses, so that a thickness read back tells which layer it came from.
 * Change tracking is probed from outside: an event log is attached to the sample, a layer's
 * thickness is altered, and the logged codes show whether the sample still listens to that layer.
 * In these tests 100 is the code logged for a reordering of stacks and 101 the one for a changed
 * part.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scattering/layer/samples.h"
#include "support/archive_bytes.h"
#include "ulvane/core/serialization/base_part.h"

namespace {

using namespace test_samples;
namespace sz = ulvane::core::serialization;
using ulvane::scattering::multilayer::abc_multilayer_i;

class multilayer_test : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the tests share one registration.
    static void SetUpTestSuite() { register_sample_test_classes(); }
};

// Gives the object behind the handle, not a copy, so an edit made through one call is seen by the
// next call on the same sample.
abc_multilayer_i& edit(const multilayer_t& m) { return *const_cast<multilayer_t&>(m).getp(); }

// The first layer thickness of each stack, in index order: the stacks' names in these tests.
std::vector<double> order_of(const multilayer_t& m) {
    std::vector<double> firsts;
    for (std::uint64_t i = 0; i < edit(m).get_size(); ++i)
        firsts.push_back(edit(m).get_layerstack(i).getp()->get_layer(0).getp()->get_thickness());
    return firsts;
}

// True if a change of the layer's thickness reaches the sample. The probe leaves its mark: each
// call raises the thickness by 1 and does not put it back, so thicknesses should be compared
// before it is called.
bool follows(const multilayer_t& m, const layer_t& layer) {
    event_log log(m);
    const parameter_t thickness = thickness_of(layer);
    set(thickness, thickness.getp()->get_value() + 1.0);
    // The number of events is left open, but each must be 101. The emptiness test is needed
    // because a log without events would equal the zero-length vector.
    return !log.events.empty() && log.events == std::vector<int>(log.events.size(), 101);
}

TEST_F(multilayer_test, thickness_and_minimum_count_the_stacks_only) {
    const multilayer_t m =
        make_sample(make_layer(100), {make_stack(4, {make_layer(2), make_layer(3)}), make_stack(1, {make_layer(5)})},
                    make_layer(0.5));
    // 4 × (2 + 3) + 1 × 5 = 25. The media, 100 and 0.5, are left out, and so the minimum is 2 and
    // not the substrate's 0.5.
    EXPECT_EQ(edit(m).get_thickness(), 25.0);
    EXPECT_EQ(edit(m).get_min_thickness(), 2.0);
    const multilayer_t bare = make_sample(make_layer(1), {}, make_layer(1));
    EXPECT_EQ(edit(bare).get_thickness(), 0.0);
    EXPECT_EQ(edit(bare).get_min_thickness(), 0.0);
}

TEST_F(multilayer_test, moves_exchange_neighbours_and_do_nothing_at_the_edges) {
    struct row {
        bool up;
        std::uint64_t index;
        std::vector<double> order;
        std::vector<int> events;
    };
    // From the order 1, 2, 3, moving index 2 up exchanges it with index 1, and moving index 0 down
    // does the same with index 1. A move past either end is no error and logs no event.
    const row rows[] = {
        {true, 2, {1, 3, 2}, {100}},
        {false, 0, {2, 1, 3}, {100}},
        {true, 0, {1, 2, 3}, {}},
        {false, 2, {1, 2, 3}, {}},
    };
    for (const row& r : rows) {
        const multilayer_t m = make_sample(
            make_layer(9),
            {make_stack(1, {make_layer(1)}), make_stack(1, {make_layer(2)}), make_stack(1, {make_layer(3)})},
            make_layer(9));
        // Attached after the sample is built, so the log holds the events of the move alone.
        event_log log(m);
        r.up ? edit(m).move_up(r.index) : edit(m).move_down(r.index);
        EXPECT_EQ(order_of(m), r.order) << r.up << r.index;
        EXPECT_EQ(log.events, r.events) << r.up << r.index;
    }
}

TEST_F(multilayer_test, bad_indices_change_nothing) {
    const multilayer_t m = make_sample(make_layer(9), {make_stack(1, {make_layer(1)})}, make_layer(9));
    event_log log(m);
    // With one stack, 1 is the first index out of range, except for insert, where 1 is the end
    // position and 2 is the first bad index.
    for (const auto& bad : std::vector<std::function<void()>>{
             [&] { edit(m).move_up(1); }, [&] { edit(m).move_down(1); }, [&] { edit(m).insert(2, make_stack(1, {})); },
             [&] { edit(m).remove(1); }, [&] { edit(m).replace(1, make_stack(1, {})); },
             [&] { edit(m).get_layerstack(1); }})
        EXPECT_EQ(error_of(bad), "Wrong multilayer index");
    EXPECT_TRUE(log.events.empty());
    // An index equal to the size appends.
    edit(m).insert(1, make_stack(1, {make_layer(2)}));
    EXPECT_EQ(order_of(m), (std::vector<double>{1, 2}));
}

TEST_F(multilayer_test, visits_give_the_sample_order) {
    const multilayer_t m = make_sample(
        make_layer(100),
        {make_stack(2, {make_layer(1), make_layer(2)}), make_stack(0, {make_layer(7)}), make_stack(1, {make_layer(3)})},
        make_layer(200));
    EXPECT_EQ(visited_thicknesses([&](auto v) { m.visit_top_layer(v); }), std::vector<double>{100});
    // The stack of two repetitions is walked twice as a whole, 1, 2, 1, 2, and the one with zero
    // repetitions adds nothing.
    EXPECT_EQ(visited_thicknesses([&](auto v) { m.visit_stack_layers(v); }), (std::vector<double>{1, 2, 1, 2, 3}));
    EXPECT_EQ(visited_thicknesses([&](auto v) { m.visit_substrate(v); }), std::vector<double>{200});
    EXPECT_TRUE(error_of([] {
                    multilayer_t().visit_top_layer([](auto) {});
                }).ends_with("attempt to call method of class with empty implementation"));
}

TEST_F(multilayer_test, a_part_held_twice_stays_followed_while_one_copy_remains) {
    const layer_t inner = make_layer(2);
    const layerstack_t stack = make_stack(1, {inner});
    const multilayer_t m = make_sample(make_layer(9), {}, make_layer(9));
    // The same stack sits at two indices, so removing one must not end the tracking that the other
    // still needs. Only the replacement of the last copy does.
    edit(m).add(stack);
    edit(m).add(stack);
    edit(m).remove(0);
    EXPECT_TRUE(follows(m, inner));
    edit(m).replace(0, make_stack(1, {make_layer(4)}));
    EXPECT_FALSE(follows(m, inner));

    // The same rule across the two media: one layer serves as top and substrate, and is followed
    // until it has left both places.
    const layer_t medium = make_layer(50);
    edit(m).set_top_layer(medium);
    edit(m).set_substrate(medium);
    edit(m).set_top_layer(make_layer(60));
    EXPECT_TRUE(follows(m, medium));
    edit(m).set_substrate(make_layer(70));
    EXPECT_FALSE(follows(m, medium));
}

TEST_F(multilayer_test, clear_keeps_the_media_followed) {
    const layer_t top = make_layer(9), substrate = make_layer(8), inner = make_layer(2);
    // The second stack is an empty handle, so clear is also exercised on an entry with no object
    // behind it.
    const multilayer_t m = make_sample(top, {make_stack(1, {inner}), layerstack_t()}, substrate);
    edit(m).clear();
    EXPECT_EQ(edit(m).get_size(), 0u);
    EXPECT_FALSE(follows(m, inner));
    EXPECT_TRUE(follows(m, top));
    EXPECT_TRUE(follows(m, substrate));
}

// The free thickness parameters and the repetition setting of a sample's first stack layer.
struct first_layer_members {
    layer_t layer;
    parameter_t thickness;
    setting_t repetitions;
};

// Needs a sample whose first stack has a layer. The repetitions handle stays empty if no setting
// bears that name.
first_layer_members members_of(const multilayer_t& m) {
    layerstack_t stack = edit(m).get_layerstack(0);
    first_layer_members found{stack.getp()->get_layer(0), {}, {}};
    found.thickness = thickness_of(found.layer);
    stack.getp()->visit_settings(
        [&](setting_t& s) {
            if (s.getp()->get_name() == "Repetitions") found.repetitions = s;
        },
        0);
    return found;
}

TEST_F(multilayer_test, a_clone_shares_free_parameters_and_repetitions_and_a_load_keeps_that) {
    const multilayer_t m = make_sample(make_layer(9), {make_stack(3, {make_layer(2)})}, make_layer(8));
    const multilayer_t copy(deep_copy, m);
    const first_layer_members a = members_of(m), b = members_of(copy);
    // The containers, materials and roughnesses are new objects, while the thickness parameter and
    // the repetition setting are the very same ones in both samples.
    EXPECT_FALSE(same_object(copy, m));
    EXPECT_FALSE(same_object(edit(copy).get_layerstack(0), edit(m).get_layerstack(0)));
    EXPECT_FALSE(same_object(b.layer, a.layer));
    EXPECT_FALSE(same_object(b.layer.getp()->get_material(), a.layer.getp()->get_material()));
    EXPECT_FALSE(same_object(b.layer.getp()->get_roughness(), a.layer.getp()->get_roughness()));
    EXPECT_FALSE(same_object(edit(copy).get_top_layer(), edit(m).get_top_layer()));
    EXPECT_TRUE(same_object(b.thickness, a.thickness));
    EXPECT_TRUE(same_object(b.repetitions, a.repetitions));

    // Both samples go into one archive, and are read back from one, so that the sharing between
    // them can be restored.
    const std::string bytes = archive_bytes::write([&](auto& ar) {
        sz::save_multilayer_t(ar, m);
        sz::save_multilayer_t(ar, copy);
    });
    multilayer_t m2, copy2;
    archive_bytes::read(bytes, [&](auto& ar) {
        sz::load_multilayer_t(ar, m2);
        sz::load_multilayer_t(ar, copy2);
    });
    const first_layer_members a2 = members_of(m2), b2 = members_of(copy2);
    EXPECT_FALSE(same_object(b2.layer, a2.layer));
    EXPECT_TRUE(same_object(b2.thickness, a2.thickness));
    EXPECT_TRUE(same_object(b2.repetitions, a2.repetitions));
    // 3 × 2 = 6 at first. Setting the thickness to 4 through the other loaded sample makes it 3 ×
    // 4 = 12, which shows that the parameter is shared in effect.
    EXPECT_EQ(edit(copy2).get_thickness(), 6.0);
    set(a2.thickness, 4.0);
    EXPECT_EQ(edit(copy2).get_thickness(), 12.0);
    EXPECT_TRUE(follows(copy2, b2.layer));
}

TEST_F(multilayer_test, its_record_is_the_base_part_the_media_the_count_and_each_stack) {
    const layer_t top = make_layer(0), substrate = make_layer(0, 0.5);
    const layerstack_t s = make_stack(2, {make_layer(2)}), t = make_stack(1, {make_layer(5), top});
    // No stack, one, and three with the first repeated. The top layer also lies inside the second
    // stack, so the record is compared with objects that recur in it.
    for (const std::vector<layerstack_t>& stacks : {std::vector<layerstack_t>{}, {s}, {s, t, s}}) {
        const multilayer_h m(top, stacks, substrate);
        const std::string bytes = archive_bytes::write([&](auto& ar) { m.save(ar, 0); });
        // The order of these calls is the format under test: swapping two of them, or writing the
        // count in another width, would change the bytes.
        const std::string by_hand = archive_bytes::write([&](auto& ar) {
            sz::save_base_part<abc_multilayer_i>(ar, m);
            sz::save_layer_t(ar, top);
            sz::save_layer_t(ar, substrate);
            sz::save_value(ar, static_cast<std::uint64_t>(stacks.size()));
            for (const layerstack_t& stack : stacks) sz::save_layerstack_t(ar, stack);
        });
        EXPECT_EQ(archive_bytes::hex(bytes), archive_bytes::hex(by_hand)) << stacks.size() << " stacks";
    }
}

}  // namespace
