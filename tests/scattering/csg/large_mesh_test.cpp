#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "support/thread_stack.h"
#include "ulvane/scattering/csg/csg_t.h"

namespace {

using namespace ulvane::scattering::csg;
using namespace csg_test;

// A stack of 256 KiB is far less than a recursion over a tree tens of thousands of nodes deep
// would need.
void on_small_stack(const std::function<void()>& job) { thread_stack::on_stack_of(256 * 1024, job); }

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
