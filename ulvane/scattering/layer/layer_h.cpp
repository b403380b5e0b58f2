/*
 * Implements one slab of a sample: it checks the thickness on construction, swaps the material or
 * roughness together with its event subscription, and turns angles in degrees into a magnetization
 * direction. A layer visit hands out either a plain clone or a series of thinner layers, one per
 * slice of the material. Those slices are built through the unchecked constructor and stay tied to
 * this layer's thickness parameter.
 */
#include "ulvane/scattering/layer/layer_h.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/member_sequence.h"
#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::layer {

namespace sz = core::serialization;

namespace {

// Converts degrees to radians, so 90 gives about 1.5708.
double radians(const core::parameter_t& degrees) { return core::operand_value(degrees) * 3.141592653589793 / 180.0; }

}  // namespace

template <class L>
layer_h<L>::layer_h(material_t material, core::parameter_t theta, core::parameter_t phi, core::parameter_t gamma,
                    core::parameter_t thickness, roughness_t roughness)
    : layer_h(unchecked_t{}, std::move(material), std::move(theta), std::move(phi), std::move(gamma),
              std::move(thickness), std::move(roughness)) {
    // Without a thickness handle there is no value to check. The delegated constructor has already
    // finished here, so a throw below runs the destructor and releases the members.
    if (m_thickness.empty()) return;
    const double thickness_value = get_thickness();
    if (thickness_value < 0.0)
        throw_ulvane_exc("a layer's thickness must not be negative: " + core::fixed_text(thickness_value));
}

template <class L>
layer_h<L>::layer_h(unchecked_t, material_t material, core::parameter_t theta, core::parameter_t phi,
                    core::parameter_t gamma, core::parameter_t thickness, roughness_t roughness)
    : m_material(std::move(material)),
      m_theta(std::move(theta)),
      m_phi(std::move(phi)),
      m_gamma(std::move(gamma)),
      m_thickness(std::move(thickness)),
      m_roughness(std::move(roughness)) {}

template <class L>
layer_h<L>::~layer_h() = default;

template <class L>
layer_h<L>* layer_h<L>::clone() const {
    return new layer_h(*this);
}

// The old member's subscription goes with it, so that a replaced material no longer moves the
// layer and the new one does.
template <class L>
template <class H>
void layer_h<L>::replace_member(H& member, const H& replacement) {
    // Handles that share one implementation need no rewiring, so the subscription stays as it is
    // and only the event below goes out.
    if (&member != &replacement && member.get_shared() != replacement.get_shared()) {
        // The old identity must be read before set_shared overwrites the handle; afterwards the
        // layer could no longer name the subscription to drop.
        if (!member.empty()) this->disconnect_from(member.get_hash_int());
        member.set_shared(replacement.get_shared());
        core::entities::subscribe_to(*this, member);
    }
    // Dispatched last, so that listeners reading the layer during the event find the new member in
    // place.
    this->dispatch_state_changed();
}

template <class L>
void layer_h<L>::set_material(const material_t& material) {
    replace_member(m_material, material);
}

template <class L>
void layer_h<L>::set_roughness(const roughness_t& roughness) {
    replace_member(m_roughness, roughness);
}

template <class L>
double layer_h<L>::get_thickness() const {
    return core::operand_value(m_thickness);
}

template <class L>
void layer_h<L>::get_magnetization_direction(double& x, double& y, double& z) const {
    // Without magnetism the outputs are zeroed and the angles are not read.
    if (!m_material.getp()->is_magnetic()) {
        x = y = z = 0.0;
        return;
    }
    // The angles set a vector of length one: θ = 0 and φ = 90 give (1, 0, 0) up to rounding, and θ
    // = 90 gives (0, 1, 0) whatever φ is.
    const double theta = radians(m_theta);
    const double phi = radians(m_phi);
    x = std::sin(phi) * std::cos(theta);
    y = std::sin(theta);
    z = std::cos(phi) * std::cos(theta);
}

template <class L>
double layer_h<L>::get_gamma() const {
    return radians(m_gamma);
}

template <class L>
void layer_h<L>::visit_layers(layer_visitor_t visitor) const {
    const int slices = m_material.getp()->count_slices();
    // A count of zero or below also takes this path, so the visitor receives exactly one layer;
    // the unique_ptr takes ownership of the raw clone.
    if (slices <= 1) {
        visitor(std::unique_ptr<abc_layer_i>(clone()));
        return;
    }
    // The slices differ in their material's depth only: one copy of the angles and of the
    // roughness parameters serves them all; each slice has a roughness object and a thickness
    // quotient of its own.
    const auto n = static_cast<double>(slices);
    const core::parameter_t theta(core::deep_copy, m_theta), phi(core::deep_copy, m_phi),
        gamma(core::deep_copy, m_gamma);
    const roughness_t interface(core::deep_copy, m_roughness);
    // The quotient is built on m_thickness itself and not on a copy, which is what lets the slices
    // follow later changes: a thickness of 30 over 3 slices gives 10 each, and setting it to 60
    // gives 20. The unchecked constructor keeps a thickness that has since turned negative from
    // throwing in the middle of the visit. The roughness is tested for empty before its
    // implementation is used.
    m_material.getp()->visit_slices([&](std::unique_ptr<material::abc_material_i> slice) {
        visitor(std::unique_ptr<abc_layer_i>(new layer_h(
            unchecked_t{}, material_t::make_from_handler(std::move(slice)), theta, phi, gamma,
            core::make_divide_parameter(m_thickness, core::parameter_t::make_from_value(n)),
            interface.empty()
                ? roughness_t()
                : roughness_t(std::unique_ptr<roughness::abc_roughness_i>(interface.getp()->make_sharing_copy())))));
    });
}

template class layer_h<layer_t>;

}  // namespace ulvane::scattering::layer

// Stands outside the namespace above because member_handler_h belongs to ulvane::core; it matches
// the extern declaration at the end of layer_h.h.
template class ulvane::core::member_handler_h<ulvane::scattering::layer::layer_h<ulvane::scattering::layer_t>,
                                              ulvane::scattering::layer::abc_layer_i>;
