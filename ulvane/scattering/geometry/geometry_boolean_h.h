#pragma once

#include <functional>

#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"

namespace ulvane::scattering::geometry {

// A boolean combination of two geometries: the operation applied to the first operand's mesh
// with the second's, both built anew each time. The results face outward for outward operands
// (non-convex and multi-body ones included), as the partition trees leave them. An operand
// without polygons is the empty solid.
template <class G, csg::csg_t (csg::csg_t::*Operation)(const csg::csg_t&) const>
class geometry_boolean_h : public abc_geometry_i {
public:
    // Empty operands: the registry's default instance.
    geometry_boolean_h();
    geometry_boolean_h(G first, G second);
    // Shares both operands.
    geometry_boolean_h(const geometry_boolean_h& other);
    geometry_boolean_h& operator=(const geometry_boolean_h&) = delete;
    ~geometry_boolean_h() override;

    geometry_boolean_h* clone() const override;
    // The first operand, then the second.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // An empty operand handle throws object_impl_exc.
    csg::csg_t build_mesh() const override;

    const G& first() const { return m_first; }
    const G& second() const { return m_second; }

private:
    G m_first;
    G m_second;
};

// The union, the difference (first minus second) and the intersection.
template <class G>
using geometry_sum_h = geometry_boolean_h<G, &csg::csg_t::unite>;
template <class G>
using geometry_diff_h = geometry_boolean_h<G, &csg::csg_t::subtract>;
template <class G>
using geometry_intersect_h = geometry_boolean_h<G, &csg::csg_t::intersect>;

}  // namespace ulvane::scattering::geometry

extern template class ulvane::scattering::geometry::geometry_boolean_h<ulvane::scattering::geometry_t,
                                                                       &ulvane::scattering::csg::csg_t::unite>;
extern template class ulvane::scattering::geometry::geometry_boolean_h<ulvane::scattering::geometry_t,
                                                                       &ulvane::scattering::csg::csg_t::subtract>;
extern template class ulvane::scattering::geometry::geometry_boolean_h<ulvane::scattering::geometry_t,
                                                                       &ulvane::scattering::csg::csg_t::intersect>;
