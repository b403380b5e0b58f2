/*
 * Gives a vertex its two ways of copying: the copy operations clone expressions per coordinate,
 * while share_vertex keeps every implementation.
 */
#include "ulvane/scattering/geometry/vertex_t.h"

#include <utility>

namespace ulvane::scattering {

vertex_t::vertex_t(core::parameter_t x, core::parameter_t y, core::parameter_t z)
    : x(std::move(x)), y(std::move(y)), z(std::move(z)) {}

vertex_t::vertex_t(const vertex_t& other)
    : x(core::deep_copy, other.x), y(core::deep_copy, other.y), z(core::deep_copy, other.z) {}

vertex_t& vertex_t::operator=(const vertex_t& other) {
    // The temporary selects the defaulted move assignment, so this does not recurse;
    // self-assignment is skipped, as it would swap expressions for clones.
    if (this != &other) *this = vertex_t(other);
    return *this;
}

vertex_t::~vertex_t() = default;

void vertex_t::visit_entities(const std::function<void(entity_interface_type*)>& visitor, int depth) {
    x.visit_entities(visitor, depth);
    y.visit_entities(visitor, depth);
    z.visit_entities(visitor, depth);
}

// Goes through the three-parameter constructor because the copy constructor would deep-copy.
vertex_t share_vertex(const vertex_t& v) { return vertex_t(v.x, v.y, v.z); }

}  // namespace ulvane::scattering
