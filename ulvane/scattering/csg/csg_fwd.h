/*
 * Declares the geometry types so that headers can name them without their definitions.
 */
#pragma once

namespace ulvane::scattering::csg {

struct vector_t;
struct vertex_t;
struct color_t;
struct plane_t;
struct polygon_t;
struct csg_t;
class bsp_node_t;

}  // namespace ulvane::scattering::csg
