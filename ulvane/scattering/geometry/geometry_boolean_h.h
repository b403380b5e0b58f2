#pragma once

#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"

namespace ulvane::scattering::geometry {

// A boolean combination of two geometries: the operation applied to the first operand's mesh
// with the second's, both built anew each time. The results face outward for outward operands
// (non-convex and multi-body ones included), as the partition trees leave them. An operand
// without polygons is the empty solid.
template <class G, csg::csg_t (csg::csg_t::*Operation)(const csg::csg_t&) const>
class geometry_boolean_h : public core::member_visits_h<geometry_boolean_h<G, Operation>, abc_geometry_i> {
    using base_type = core::member_visits_h<geometry_boolean_h<G, Operation>, abc_geometry_i>;

public:
    // Empty operands: the registry's default instance.
    geometry_boolean_h();
    geometry_boolean_h(G first, G second);
    // Shares both operands.
    geometry_boolean_h(const geometry_boolean_h& other) : base_type(other) { core::copy_members(*this, other); }
    geometry_boolean_h& operator=(const geometry_boolean_h&) = delete;
    ~geometry_boolean_h() override;

    geometry_boolean_h* clone() const override;
    // An empty operand handle throws object_impl_exc.
    csg::csg_t build_mesh() const override;

    const G& first() const { return m_first; }
    const G& second() const { return m_second; }

private:
    G m_first;
    G m_second;

public:
    // The children: the first operand, then the second.
    using self = geometry_boolean_h;
    using members = core::member_list<core::shared_member<&self::m_first>, core::shared_member<&self::m_second>>;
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
