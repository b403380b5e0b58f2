#pragma once

#include <functional>

#include "ulvane/core/entities/entity_interface_t.h"
#include "ulvane/core/entities/parameter_t.h"

namespace ulvane::scattering {

// A point whose coordinates are parameters: a position of a particle or a vertex of a
// polyhedron. A copy follows the parameter copy rule coordinate by coordinate: a free
// parameter is shared, an expression is cloned (and so still follows the same free
// parameters).
class vertex_t {
public:
    using entity_interface_type = core::entity_interface_t<core::parameter_t, core::variable_t, core::setting_t>;

    core::parameter_t x;
    core::parameter_t y;
    core::parameter_t z;

    // Three empty parameter handles.
    vertex_t() = default;
    vertex_t(core::parameter_t x, core::parameter_t y, core::parameter_t z);
    vertex_t(const vertex_t& other);
    vertex_t(vertex_t&&) noexcept = default;
    vertex_t& operator=(const vertex_t& other);
    vertex_t& operator=(vertex_t&&) noexcept = default;
    ~vertex_t();

    // Applies the visitor with the depth to x, then y, then z.
    void visit_entities(const std::function<void(entity_interface_type*)>& visitor, int depth);
};

// A vertex whose coordinates share the implementations of v's, expressions included: the
// copy that the clones of geometries make.
vertex_t share_vertex(const vertex_t& v);

}  // namespace ulvane::scattering
