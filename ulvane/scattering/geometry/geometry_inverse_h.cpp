/*
 * Wraps another geometry and yields its mesh inverted. The work is delegated: build_mesh has the
 * operand build its own mesh and inverts the result, so a chain of nested geometries is evaluated
 * from the innermost outwards, and a changed parameter below is picked up at the next call.
 */
#include "ulvane/scattering/geometry/geometry_inverse_h.h"

#include <utility>

namespace ulvane::scattering::geometry {

template <class G>
geometry_inverse_h<G>::geometry_inverse_h() = default;

template <class G>
geometry_inverse_h<G>::geometry_inverse_h(G operand) : m_operand(std::move(operand)) {}

template <class G>
geometry_inverse_h<G>::~geometry_inverse_h() = default;

template <class G>
geometry_inverse_h<G>* geometry_inverse_h<G>::clone() const {
    return new geometry_inverse_h(*this);
}

template <class G>
csg::csg_t geometry_inverse_h<G>::build_mesh() const {
    return m_operand.getp()->build_mesh().inverse();
}

template class geometry_inverse_h<geometry_t>;

}  // namespace ulvane::scattering::geometry
