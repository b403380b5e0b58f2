#include "ulvane/scattering/csg/rotation.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using ulvane::scattering::csg::rotate_by_angles;
using ulvane::scattering::csg::vector_t;

void expect_near(const vector_t& a, const vector_t& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(rotate_by_angles, quarter_turns_about_each_axis) {
    expect_near(rotate_by_angles({1, 0, 0}, 90, 0, 0), {0, 1, 0}, 1e-15);
    expect_near(rotate_by_angles({0, 0, 1}, 0, 90, 0), {1, 0, 0}, 1e-15);
    expect_near(rotate_by_angles({0, 1, 0}, 0, 0, 90), {0, 0, 1}, 1e-15);
}

// About x by gamma first, then y by beta, then z by alpha: three plane rotations in turn.
TEST(rotate_by_angles, turns_about_x_then_y_then_z) {
    auto turn = [](double& u, double& v, double degrees) {
        const double a = degrees * std::acos(-1.0) / 180, cu = u, cv = v;
        u = std::cos(a) * cu - std::sin(a) * cv;
        v = std::sin(a) * cu + std::cos(a) * cv;
    };
    vector_t p{1.5, -2.0, 0.75};
    turn(p.y, p.z, 25);   // about x
    turn(p.z, p.x, -60);  // about y
    turn(p.x, p.y, 130);  // about z
    expect_near(rotate_by_angles({1.5, -2.0, 0.75}, 130, -60, 25), p, 1e-14);
}

}  // namespace
