/*
 * Combines the meshes of two geometries by a member function of csg_t fixed at compile time, so
 * one build_mesh serves every operation.
 */
#include "ulvane/scattering/geometry/geometry_boolean_h.h"

#include <utility>

namespace ulvane::scattering::geometry {

template <class G, csg::csg_t (csg::csg_t::*Operation)(const csg::csg_t&) const>
geometry_boolean_h<G, Operation>::geometry_boolean_h() = default;

template <class G, csg::csg_t (csg::csg_t::*Operation)(const csg::csg_t&) const>
geometry_boolean_h<G, Operation>::geometry_boolean_h(G first, G second)
    : m_first(std::move(first)), m_second(std::move(second)) {}

template <class G, csg::csg_t (csg::csg_t::*Operation)(const csg::csg_t&) const>
geometry_boolean_h<G, Operation>::~geometry_boolean_h() = default;

template <class G, csg::csg_t (csg::csg_t::*Operation)(const csg::csg_t&) const>
geometry_boolean_h<G, Operation>* geometry_boolean_h<G, Operation>::clone() const {
    return new geometry_boolean_h(*this);
}

template <class G, csg::csg_t (csg::csg_t::*Operation)(const csg::csg_t&) const>
csg::csg_t geometry_boolean_h<G, Operation>::build_mesh() const {
    // The operands are built in order, so if both would fail the first one's exception is the one
    // that gets out.
    const csg::csg_t first = m_first.getp()->build_mesh();
    const csg::csg_t second = m_second.getp()->build_mesh();
    // The first mesh is the object and the second the argument, which matters for subtract:
    // exchanging them would give second minus first.
    return (first.*Operation)(second);
}

// A further operation needs its own instantiation here, since the header holds no body for
// build_mesh or clone.
template class geometry_boolean_h<geometry_t, &csg::csg_t::unite>;
template class geometry_boolean_h<geometry_t, &csg::csg_t::subtract>;
template class geometry_boolean_h<geometry_t, &csg::csg_t::intersect>;

}  // namespace ulvane::scattering::geometry
