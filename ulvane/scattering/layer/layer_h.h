#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/roughness/roughness_t.h"

namespace ulvane::scattering::layer {

// A layer: material, magnetization angles θ and φ and the third angle γ (degrees), thickness, and
// the roughness of its top interface.
template <class L>
class layer_h : public abc_layer_i {
public:
    using typename abc_layer_i::entity_interface_type;

    // The registry's default instance: empty members, left to `load`.
    layer_h() = default;
    // Takes the handles over as they are: shared members stay shared. ulvane_exc for a negative
    // thickness (a NaN passes).
    layer_h(material_t material, core::parameter_t theta, core::parameter_t phi, core::parameter_t gamma,
            core::parameter_t thickness, roughness_t roughness);
    // Material and roughness cloned, the parameters by the copy rule (free ones shared).
    layer_h(const layer_h& other) : abc_layer_i(other) { core::copy_members(*this, other); }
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
    // each of thickness (this layer's thickness) / n, following later changes of it.
    void visit_layers(layer_visitor_t visitor) const override;
    // Material, θ, φ, γ, thickness, roughness.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The abc_layer_i part, the material, θ, φ, γ, thickness, roughness.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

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

extern template class ulvane::scattering::layer::layer_h<ulvane::scattering::layer_t>;
