#include <pthread.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "ulvane/scattering/csg/csg_t.h"

namespace {

using namespace ulvane::scattering::csg;
using namespace csg_test;

// Runs job on a thread with a stack of 256 KiB, far less than a recursion over a tree
// tens of thousands of nodes deep would need.
void on_small_stack(const std::function<void()>& job) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&job)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A convex solid's tree is a chain as long as its polygon list.
const csg_t ball = sphere(1.0, 160, 64);

TEST(large_mesh, ball_has_tens_of_thousands_of_polygons) { EXPECT_EQ(ball.polygons.size(), 20160u); }

// The difference builds, inverts, clips, walks and destroys the ball's tree.
TEST(large_mesh, boolean_with_a_deep_tree) {
    csg_t hollow;
    csg_t oriented;
    on_small_stack([&] {
        hollow = ball.subtract(cube(-0.25, -0.25, -0.25, 0.5));
        oriented = hollow;
        oriented.orient_polygons_outward();
    });
    const double ball_volume = signed_volume(ball);
    EXPECT_NEAR(ball_volume, 4.18, 0.01);
    EXPECT_NEAR(signed_volume(hollow), ball_volume - 0.125, 1e-9);
    EXPECT_NEAR(signed_volume(oriented), ball_volume - 0.125, 1e-9);
}

}  // namespace
