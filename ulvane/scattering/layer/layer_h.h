#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/roughness/roughness_t.h"

namespace ulvane::scattering::layer {

// A layer: material, magnetization angles θ and φ and the third angle γ (degrees), thickness, and
// the roughness of its top interface. Its children and its record (after the abc_layer_i part) are
// its members in list order.
template <class L>
class layer_h : public core::member_handler_h<layer_h<L>, abc_layer_i> {
    using base_type = core::member_handler_h<layer_h<L>, abc_layer_i>;

public:
    using typename abc_layer_i::entity_interface_type;

    // The registry's default instance: empty members, left to `load`.
    layer_h() = default;
    // Takes the handles over as they are: shared members stay shared. ulvane_exc for a negative
    // thickness (a NaN passes).
    layer_h(material_t material, core::parameter_t theta, core::parameter_t phi, core::parameter_t gamma,
            core::parameter_t thickness, roughness_t roughness);
    // Material and roughness cloned, the parameters by the copy rule (free ones shared).
    layer_h(const layer_h& other) : base_type(other) { core::copy_members(*this, other); }
    layer_h& operator=(const layer_h&) = delete;
    ~layer_h() override;

    layer_h* clone() const override;
    material_t get_material() const override { return m_material; }
    roughness_t get_roughness() const override { return m_roughness; }
    // Takes the material's implementation (shared) and follows its events instead of the old
    // one's; dispatches 100 even when it is the layer's own.
    void set_material(const material_t& material) override;
    void set_roughness(const roughness_t& roughness) override;
    double get_thickness() const override;
    // θ and φ in degrees: (sin φ cos θ, sin θ, cos φ cos θ) for a magnetic material.
    void get_magnetization_direction(double& x, double& y, double& z) const override;
    double get_gamma() const override;
    // One copy for a material of at most one slice; otherwise one layer per slice, in slice order,
    // each of thickness (this layer's thickness) / n, following later changes of it, with the
    // slice materials of the material's visit_slices (which share one copy of a graded material).
    void visit_layers(layer_visitor_t visitor) const override;

private:
    // The slices of a layer follow its thickness, which was checked when the layer was made and is
    // checked again by the calculators when it changes.
    struct unchecked_t {};
    layer_h(unchecked_t, material_t material, core::parameter_t theta, core::parameter_t phi, core::parameter_t gamma,
            core::parameter_t thickness, roughness_t roughness);

    template <class H>
    void replace_member(H& member, const H& replacement);

    material_t m_material;
    core::parameter_t m_theta;
    core::parameter_t m_phi;
    core::parameter_t m_gamma;
    core::parameter_t m_thickness;
    roughness_t m_roughness;

public:
    using self = layer_h;
    using members = core::member_list<core::member<&self::m_material>, core::member<&self::m_theta>,
                                      core::member<&self::m_phi>, core::member<&self::m_gamma>,
                                      core::member<&self::m_thickness>, core::member<&self::m_roughness>>;
};

}  // namespace ulvane::scattering::layer

extern template class ulvane::core::member_handler_h<ulvane::scattering::layer::layer_h<ulvane::scattering::layer_t>,
                                                     ulvane::scattering::layer::abc_layer_i>;
extern template class ulvane::scattering::layer::layer_h<ulvane::scattering::layer_t>;
