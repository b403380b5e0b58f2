/*
 * Tests a stack of layers that repeats a set number of times: its total and minimum thickness, its
 * visit order, its edits, its clone and its archive record. Event logs carry much of the proof: an
 * edit of the stack shows as 100, a change inside a held layer as 101. Tests of the subscriptions
 * use this by changing a layer's thickness and looking at what the stack dispatches, which tells
 * whether it still listens to that layer.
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

class layerstack_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_sample_test_classes(); }
};

// This reference and the one below point into the object behind the handle, so they are valid only
// while that object lives.
const ulvane::scattering::layer::abc_layerstack_i& impl(const layerstack_t& s) { return *s.getp(); }
ulvane::scattering::layer::abc_layerstack_i& edit(layerstack_t& s) { return *s.getp(); }

std::vector<double> visit_of(const layerstack_t& stack) {
    return visited_thicknesses([&](auto visitor) { impl(stack).visit_layers(visitor); });
}

TEST_F(layerstack_test, thickness_minimum_and_visit_by_repetition_count) {
    struct row {
        int count;
        std::vector<double> layers;
        double thickness, minimum;
        std::vector<double> visited;
    };
    // The thickness is the count times the sum of the layers and is not clamped: -1 * (2 + 3) =
    // -5. The minimum is the thinnest layer whatever the count, and 0 without layers. A visit runs
    // through the whole sequence once per repetition and yields nothing for a count of 0 or below.
    const row rows[] = {
        {4, {2, 3}, 20, 2, {2, 3, 2, 3, 2, 3, 2, 3}},
        {1, {3, 2, 2}, 7, 2, {3, 2, 2}},
        {3, {}, 0, 0, {}},
        {0, {2, 3}, 0, 2, {}},
        {-1, {2, 3}, -5, 2, {}},
    };
    for (const row& r : rows) {
        std::vector<layer_t> layers;
        for (double d : r.layers) layers.push_back(make_layer(d));
        const layerstack_t stack = make_stack(r.count, layers);
        EXPECT_EQ(impl(stack).get_thickness(), r.thickness) << r.count;
        EXPECT_EQ(impl(stack).get_min_thickness(), r.minimum) << r.count;
        EXPECT_EQ(visit_of(stack), r.visited) << r.count;
    }
}

TEST_F(layerstack_test, bad_indices_change_nothing_and_dispatch_nothing) {
    layerstack_t stack = make_stack(1, {make_layer(1), make_layer(2)});
    event_log log(stack);
    const std::string message = "array size exceeds maximal unsigned value";
    // With two layers, insert takes the indices 0 to 2, since 2 means the end, so 3 is its first
    // bad one. For replace, remove and get_layer the first bad index is already 2.
    EXPECT_EQ(error_of([&] { edit(stack).insert(3, make_layer(9)); }), message);
    EXPECT_EQ(error_of([&] { edit(stack).replace(2, make_layer(9)); }), message);
    EXPECT_EQ(error_of([&] { edit(stack).remove(2); }), message);
    EXPECT_EQ(error_of([&] { impl(stack).get_layer(2); }), message);
    EXPECT_EQ(visit_of(stack), (std::vector<double>{1, 2}));
    EXPECT_TRUE(log.events.empty());
    edit(stack).insert(2, make_layer(3));
    edit(stack).insert(0, make_layer(0.5));
    EXPECT_EQ(visit_of(stack), (std::vector<double>{0.5, 1, 2, 3}));
    // Just the two successful inserts are logged; the refused calls before them left no event.
    EXPECT_EQ(log.events, (std::vector<int>{100, 100}));
}

TEST_F(layerstack_test, every_edit_dispatches_100_once) {
    layerstack_t stack = make_stack(1, {});
    event_log log(stack);
    // The edits run in this order on the same stack and build on each other: replace needs index
    // 1, which exists only after the add and the insert.
    const std::vector<std::function<void()>> edits{
        [&] { edit(stack).add(make_layer(1)); },
        [&] { edit(stack).insert(0, make_layer(2)); },
        [&] { edit(stack).replace(1, make_layer(3)); },
        [&] { edit(stack).remove(0); },
        [&] { edit(stack).clear(); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Drops the event of the previous edit, so that the comparison sees exactly one edit.
        log.events.clear();
        edits[i]();
        EXPECT_EQ(log.events, std::vector<int>{100}) << i;
    }
    EXPECT_EQ(impl(stack).get_size(), 0u);
}

// Whether a thickness change of `layer` reaches the stack (once per layer that shares the thickness).
bool follows(const layerstack_t& stack, const layer_t& layer) {
    event_log log(stack);
    // Each call leaves this parameter 1 higher, for whatever else holds it too, so thicknesses in
    // a test shift after a call.
    const parameter_t thickness = thickness_of(layer);
    set(thickness, thickness.getp()->get_value() + 1.0);
    // An empty log means that the stack does not listen; a code other than 101 fails as well.
    return !log.events.empty() && log.events == std::vector<int>(log.events.size(), 101);
}

TEST_F(layerstack_test, a_layer_held_twice_stays_followed_until_its_last_position_leaves) {
    const layer_t shared = make_layer(2), other = make_layer(3);
    layerstack_t stack = make_stack(1, {});
    edit(stack).add(shared);
    edit(stack).add(shared);
    edit(stack).add(other);
    // The stack is now shared, other: one position of shared is left and must keep the
    // subscription alive.
    edit(stack).remove(0);
    EXPECT_TRUE(follows(stack, shared));
    // This takes the last position of shared away, which has to end the subscription.
    edit(stack).replace(0, make_layer(4));
    EXPECT_FALSE(follows(stack, shared));
    // Now other sits at both positions, and removing one of them must not cut off the remaining
    // one.
    edit(stack).replace(0, other);
    edit(stack).remove(1);
    EXPECT_TRUE(follows(stack, other));
}

TEST_F(layerstack_test, clear_drops_every_subscription_and_passes_empty_handles) {
    const layer_t a = make_layer(2), b = make_layer(3);
    layerstack_t stack = make_stack(1, {});
    edit(stack).add(a);
    // An empty handle between two layers: clear has to get past it and still release b behind it.
    edit(stack).add(layer_t());
    edit(stack).add(b);
    edit(stack).clear();
    EXPECT_EQ(impl(stack).get_size(), 0u);
    EXPECT_FALSE(follows(stack, a));
    EXPECT_FALSE(follows(stack, b));
}

TEST_F(layerstack_test, clone_shares_the_repetitions_and_clones_every_layer) {
    const layer_t shared = make_layer(2);
    const setting_t count = repetitions(2);
    const layerstack_t stack(std::make_unique<layerstack_h>(count, std::vector<layer_t>{shared, shared}));
    const layerstack_t copy(deep_copy, stack);
    const layer_t first = impl(copy).get_layer(0), second = impl(copy).get_layer(1);
    EXPECT_FALSE(same_object(first, shared));
    // One layer held at two positions becomes two separate layers in the clone, which nevertheless
    // share the original free thickness.
    EXPECT_FALSE(same_object(first, second));
    EXPECT_TRUE(same_object(thickness_of(first), thickness_of(shared)));
    set(count, 5);
    // The one setting serves both stacks, so each gives 5 * (2 + 2) = 20.
    EXPECT_EQ(impl(copy).get_thickness(), 20.0);
    EXPECT_EQ(impl(stack).get_thickness(), 20.0);
    // The clone must subscribe to its new layers, not merely hold them.
    EXPECT_TRUE(follows(copy, first));
}

TEST_F(layerstack_test, its_record_is_the_base_part_the_repetitions_the_count_and_each_layer) {
    const layer_t a = make_layer(2), b = make_layer(3);
    const setting_t count = repetitions(2);
    // The third list holds a twice, which covers a record where the same layer is saved again.
    for (const std::vector<layer_t>& layers : {std::vector<layer_t>{}, {a}, {a, b, a}}) {
        const layerstack_h stack(count, layers);
        const std::string bytes = archive_bytes::write([&](auto& ar) { stack.save(ar, 0); });
        // Spells out the expected record with the save functions of its parts, so a changed order
        // or an added field shows up as different bytes.
        const std::string by_hand = archive_bytes::write([&](auto& ar) {
            sz::save_base_part<ulvane::scattering::layer::abc_layerstack_i>(ar, stack);
            sz::save_setting_t(ar, count);
            // The cast fixes the count at 64 bits, whatever the width of size_t on the platform.
            sz::save_value(ar, static_cast<std::uint64_t>(layers.size()));
            for (const layer_t& layer : layers) sz::save_layer_t(ar, layer);
        });
        EXPECT_EQ(archive_bytes::hex(bytes), archive_bytes::hex(by_hand)) << layers.size() << " layers";
    }
}

}  // namespace
