#pragma once

// Solids written out polygon by polygon, and their volume measured without the library's
// own geometry code; shared by the tests and the benchmark.
#include <cmath>
#include <utility>
#include <vector>

#include "ulvane/scattering/csg/csg_t.h"

namespace csg_test {

using ulvane::scattering::csg::color_t;
using ulvane::scattering::csg::csg_t;
using ulvane::scattering::csg::polygon_t;
using ulvane::scattering::csg::vector_t;
using ulvane::scattering::csg::vertex_t;

inline polygon_t polygon(const std::vector<vector_t>& points, color_t color = {1, 0, 0}) {
    std::vector<vertex_t> vertices;
    for (const vector_t& p : points) vertices.push_back({p, {}, false});
    return polygon_t(std::move(vertices), color);
}

// The box [lo, hi], six quads wound counter-clockwise seen from outside.
inline csg_t box(vector_t lo, vector_t hi, color_t color = {1, 0, 0}) {
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    return csg_t({polygon({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, color),
                  polygon({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, color),
                  polygon({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, color),
                  polygon({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, color),
                  polygon({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}, color),
                  polygon({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, color)});
}

inline csg_t cube(double x0, double y0, double z0, double side) {
    return box({x0, y0, z0}, {x0 + side, y0 + side, z0 + side});
}

// Sum over the polygons' fan triangles of the tetrahedra they span with the point `about`; a
// point of the solid keeps the terms of a solid far from the origin free of cancellation.
inline double signed_volume(const csg_t& solid, vector_t about = {}) {
    double six_v = 0.0;
    for (const polygon_t& p : solid.polygons) {
        const vector_t a = p.vertices[0].pos - about;
        for (std::size_t k = 1; k + 1 < p.vertices.size(); ++k) {
            const vector_t b = p.vertices[k].pos - about;
            const vector_t c = p.vertices[k + 1].pos - about;
            six_v += a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x);
        }
    }
    return six_v / 6.0;
}

// A triangulated sphere with slices x stacks cells, every triangle turned to face away
// from the centre.
inline csg_t sphere(double radius, int slices, int stacks, vector_t centre = {}) {
    const double pi = std::acos(-1.0);
    auto at = [&](int i, int j) {
        const double theta = 2 * pi * i / slices;
        const double phi = pi * j / stacks;
        return vector_t{centre.x + radius * std::sin(phi) * std::cos(theta), centre.y + radius * std::cos(phi),
                        centre.z + radius * std::sin(phi) * std::sin(theta)};
    };
    std::vector<polygon_t> polygons;
    auto triangle = [&](vector_t a, vector_t b, vector_t c) {
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double mx = a.x + b.x + c.x - 3 * centre.x, my = a.y + b.y + c.y - 3 * centre.y,
                     mz = a.z + b.z + c.z - 3 * centre.z;
        if (nx * mx + ny * my + nz * mz < 0) std::swap(b, c);
        polygons.push_back(polygon({a, b, c}));
    };
    for (int i = 0; i < slices; ++i) {
        triangle(at(i, 0), at(i, 1), at(i + 1, 1));
        triangle(at(i, stacks), at(i + 1, stacks - 1), at(i, stacks - 1));
        for (int j = 1; j + 1 < stacks; ++j) {
            triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    }
    return csg_t(std::move(polygons));
}

// The box [−0.5, 0.5]³ less the ball sphere(0.4, 12, 8), both moved to `place` before the
// difference is taken; its volume is 1 less the ball's own.
inline csg_t box_less_ball(vector_t place) {
    csg_t box_at = box({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5});
    csg_t ball_at = sphere(0.4, 12, 8);
    box_at.translate(place.x, place.y, place.z);
    ball_at.translate(place.x, place.y, place.z);
    return box_at.subtract(ball_at);
}

}  // namespace csg_test
