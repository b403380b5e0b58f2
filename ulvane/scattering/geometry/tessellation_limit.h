#pragma once

#include <cstdint>
#include <initializer_list>

namespace ulvane::scattering::geometry {

// The most polygons that a tessellated geometry (the mesh of a sphere or a cylinder) may have.
// A form factor needs far fewer: the default 15 x 15 sphere has 810, and the polyhedron of a
// 500 x 500 sphere (997,000) holds the ball's volume to 2e-5. A polygon costs about 250 bytes
// as built and 510 bytes at the peak of a polyhedral form factor's first evaluation, which each
// evaluating thread makes for itself: at the limit a mesh takes about 260 MB and a form factor
// 540 MB a thread. The count settings allow up to 2^31 - 1 each, so the mesh is what is bounded.
inline constexpr std::uint64_t max_mesh_polygons = std::uint64_t{1} << 20;

// A count setting of a tessellation and its value, for the refusal's message.
struct tessellation_count_t {
    const char* setting;
    int value;
};

// Refuses, before anything of the mesh is made, a tessellation of `slices` (at least 1) slices
// of `per_slice` polygons each (counted without overflow) beyond max_mesh_polygons: ulvane_exc
// naming the shape, its counts, the polygons they make and the limit.
void check_tessellation(const char* shape, std::initializer_list<tessellation_count_t> counts, std::uint64_t per_slice,
                        int slices);

}  // namespace ulvane::scattering::geometry
