#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/vector_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layerinfo/magnetic_layered_functors.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"

namespace ulvane::scattering::reflectivity {

// What the two polarised neutron reflectivity calculators share: a real functor node whose value
// is the specular reflectivity at Q for an external field H (the polarisation axis Ĥ = H/|H|), a
// polariser value P1 and an analyser value P2 (+1 the up state along Ĥ, −1 the down state, 0
// unpolarised) and a mode setting `m_zeeman` (a bool). P2 = 0 weighs each outgoing state by 1/2,
// so P1 = P2 = 0 gives (R++ + R+− + R−+ + R−−)/4, (R++ + R−−)/4 for a collinear sample, half the
// reflectivity of an unpolarised beam without analyser. The Zeeman term takes H in the unit of
// zeeman_sld_per_field (gauss with SLDs in 1e-6 Å⁻²). Every evaluation sets up all records anew,
// so the stale flag is never read. A clone copies the field by the parameter copy rule and shares
// the polariser, the analyser and the mode setting.
template <class F>
class abc_pnr_reflectivity_h
    : public core::member_handler_h<abc_pnr_reflectivity_h<F>, abc_reflectivity_h<F, magnetic_layerinfo_t>> {
public:
    using reflectivity_type = abc_reflectivity_h<F, magnetic_layerinfo_t>;
    using base_type = core::member_handler_h<abc_pnr_reflectivity_h<F>, reflectivity_type>;
    using typename base_type::entity_interface_type;

    // The registry's default instance: empty handles, zero caches.
    abc_pnr_reflectivity_h() = default;
    abc_pnr_reflectivity_h(core::functor_t<double> q, multilayer_t multilayer, source_t source, core::vector_t field,
                           core::parameter_t polariser, core::parameter_t analyser, core::setting_t zeeman);
    abc_pnr_reflectivity_h(const abc_pnr_reflectivity_h& other);
    ~abc_pnr_reflectivity_h() override;

    // Q, the multilayer, the source, the three field parameters, the polariser, the analyser.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;

    // Every record's inputs for the polarisation axis a of length `a_length` and the polariser
    // sign: source, material, σ, thickness, sign, field, γ, the Zeeman term for the top medium
    // alone in Zeeman mode, the magnetic vectors; no fixed reference.
    void setup_magnetic_layers(const spin_vector_t& a, int polariser_sign, double a_length);

protected:
    struct polarisation_t {
        double k;   // max(|Q|, 2.220446049250313e-15)/2
        double p1;  // polariser
        double p2;  // analyser
    };

    // The start of an evaluation: Q, then H, P1 and P2 with Ĥ, P1·Ĥ and |P1·Ĥ| cached. ulvane_exc
    // with `zero_field_message` for |H|² below 2^-52, and when there are fewer than two records.
    polarisation_t begin_evaluation(const char* zero_field_message);
    // The set-up of the incoherent channel of incident spin s (±1) along Ĥ: the records for the
    // axis s·Ĥ, each referred to the top medium's potential of that spin state, Zeeman term
    // included.
    void setup_channel(int s);
    bool zeeman_mode() const;

    core::vector_t m_field;
    core::parameter_t m_polariser;
    core::parameter_t m_analyser;
    core::setting_t m_zeeman;
    spin_vector_t m_polariser_axis{};
    double m_polariser_norm = 0.0;
    spin_vector_t m_field_direction{};

public:
    // Recorded after the versioned reflectivity base part; the mode setting visited after the
    // base's settings.
    using self = abc_pnr_reflectivity_h;
    using members =
        core::member_list<core::member<&self::m_field>, core::member<&self::m_polariser, core::copy_rule::share>,
                          core::member<&self::m_analyser, core::copy_rule::share>, core::member<&self::m_zeeman>>;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::reflectivity::abc_reflectivity_h<ulvane::core::functor_t<double>,
                                                         ulvane::scattering::reflectivity::magnetic_layerinfo_t>,
    ulvane::scattering::reflectivity::abc_layered_functor_h<ulvane::core::functor_t<double>,
                                                            ulvane::scattering::reflectivity::magnetic_layerinfo_t>,
    ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>>;
extern template class ulvane::scattering::reflectivity::abc_reflectivity_h<
    ulvane::core::functor_t<double>, ulvane::scattering::reflectivity::magnetic_layerinfo_t>;
extern template class ulvane::core::member_handler_h<
    ulvane::scattering::reflectivity::abc_pnr_reflectivity_h<ulvane::core::functor_t<double>>,
    ulvane::scattering::reflectivity::abc_reflectivity_h<ulvane::core::functor_t<double>,
                                                         ulvane::scattering::reflectivity::magnetic_layerinfo_t>>;
extern template class ulvane::scattering::reflectivity::abc_pnr_reflectivity_h<ulvane::core::functor_t<double>>;
