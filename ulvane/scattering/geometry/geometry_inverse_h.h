#pragma once

#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"

namespace ulvane::scattering::geometry {

// The complement of a geometry: the operand's mesh with every polygon turned over, so that
// it faces into the operand; the complement of an empty solid is the whole space. It is meant
// as an operand of the boolean geometries.
template <class G>
class geometry_inverse_h : public core::member_visits_h<geometry_inverse_h<G>, abc_geometry_i> {
    using base_type = core::member_visits_h<geometry_inverse_h<G>, abc_geometry_i>;

public:
    // An empty operand: the registry's default instance.
    geometry_inverse_h();
    explicit geometry_inverse_h(G operand);
    // Shares the operand.
    geometry_inverse_h(const geometry_inverse_h& other) : base_type(other) { core::copy_members(*this, other); }
    geometry_inverse_h& operator=(const geometry_inverse_h&) = delete;
    ~geometry_inverse_h() override;

    geometry_inverse_h* clone() const override;
    // An empty operand handle throws object_impl_exc.
    csg::csg_t build_mesh() const override;

    const G& operand() const { return m_operand; }

private:
    G m_operand;

public:
    // The child.
    using self = geometry_inverse_h;
    using members = core::member_list<core::shared_member<&self::m_operand>>;
};

}  // namespace ulvane::scattering::geometry

extern template class ulvane::scattering::geometry::geometry_inverse_h<ulvane::scattering::geometry_t>;
