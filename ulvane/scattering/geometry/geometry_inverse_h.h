#pragma once

#include <functional>

#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"

namespace ulvane::scattering::geometry {

// The complement of a geometry: the operand's mesh with every polygon turned over, so that
// it faces into the operand. It is meant as an operand of the boolean geometries.
template <class G>
class geometry_inverse_h : public abc_geometry_i {
public:
    // An empty operand: the registry's default instance.
    geometry_inverse_h();
    explicit geometry_inverse_h(G operand);
    // Shares the operand.
    geometry_inverse_h(const geometry_inverse_h& other);
    geometry_inverse_h& operator=(const geometry_inverse_h&) = delete;
    ~geometry_inverse_h() override;

    geometry_inverse_h* clone() const override;
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // An empty operand handle throws object_impl_exc.
    csg::csg_t build_mesh() const override;

    const G& operand() const { return m_operand; }

private:
    G m_operand;
};

}  // namespace ulvane::scattering::geometry

extern template class ulvane::scattering::geometry::geometry_inverse_h<ulvane::scattering::geometry_t>;
