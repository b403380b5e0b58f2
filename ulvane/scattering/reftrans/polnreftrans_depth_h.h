#pragma once

#include <complex>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/reftrans/abc_polreftrans_h.h"

namespace ulvane::scattering::reftrans {

// The selectors and density matrices a depth functor reads from its wave-function matrix Ψ.
struct polarisation_view_t {
    double polariser;                            // P1
    double analyser;                             // P2
    reflectivity::spin_vector_t polariser_axis;  // P1·Ĥ at the last set-up
    reflectivity::spin_vector_t analyser_axis;   // P2·Ĥ at the last set-up
};

// One element of Ψ: row by the sign of P1, column by the sign of P2.
struct wave_function_element_t {
    static std::complex<double> of(const reflectivity::spin_matrix_t& psi, const polarisation_view_t& p) {
        return reflectivity::spin_element(psi, p.polariser, p.analyser);
    }
};

// The spin-resolved probability density Re Tr[ρ(P2·Ĥ) (Ψ (ρ(P1·Ĥ) Ψ†))], imaginary part 0; the
// vectors P·Ĥ enter with their lengths.
struct wave_function_density_t {
    static std::complex<double> of(const reflectivity::spin_matrix_t& psi, const polarisation_view_t& p) {
        return reflectivity::spin_intensity(reflectivity::density_matrix(p.analyser_axis), psi,
                                            reflectivity::density_matrix(p.polariser_axis));
    }
};

// A value (Value::of) of the total wave-function matrix Ψ = exp(iKz')·T + exp(−iKz')·R at the
// depth z that `m_depth` yields (positive downward, 0 at the top of the stack), in the layer that
// holds z (the top medium for z ≤ 0, the substrate below the last layer). The layer index is not
// read.
template <class F, class Value>
class polnreftrans_depth_h final
    : public core::member_handler_h<polnreftrans_depth_h<F, Value>,
                                    abc_polreftrans_h<F, reflectivity::magnetic_layerinfo_t>> {
public:
    using base_type = core::member_handler_h<polnreftrans_depth_h<F, Value>,
                                             abc_polreftrans_h<F, reflectivity::magnetic_layerinfo_t>>;
    using typename base_type::entity_interface_type;

    polnreftrans_depth_h() = default;
    // As the base, with the depth functor taken over.
    polnreftrans_depth_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index,
                         core::vector_t field, core::parameter_t polariser, core::parameter_t analyser, source_t source,
                         core::functor_t<double> depth);
    // As the base copies, with the depth functor cloned.
    polnreftrans_depth_h(const polnreftrans_depth_h& other);

    polnreftrans_depth_h* clone() const override { return new polnreftrans_depth_h(*this); }
    std::complex<double> evaluate() override;

private:
    // The record holding z, its amplitudes propagated down to it.
    std::size_t layer_at(double z);

    core::functor_t<double> m_depth;

public:
    // The depth functor: visited after the base's children, recorded after the base's part with
    // its class version.
    using self = polnreftrans_depth_h;
    using members = core::member_list<core::member<&self::m_depth>>;
};

template <class F>
using polnreftrans_propmat_h = polnreftrans_depth_h<F, wave_function_element_t>;
template <class F>
using polnreftrans_wfnorm_h = polnreftrans_depth_h<F, wave_function_density_t>;

}  // namespace ulvane::scattering::reftrans

#define ULVANE_POLNREFTRANS_DEPTH_EXTERN(Value)                                                                   \
    extern template class ulvane::core::member_handler_h<                                                         \
        ulvane::scattering::reftrans::polnreftrans_depth_h<ulvane::core::functor_t<std::complex<double>>,         \
                                                           ulvane::scattering::reftrans::Value>,                  \
        ulvane::scattering::reftrans::abc_polreftrans_h<ulvane::core::functor_t<std::complex<double>>,            \
                                                        ulvane::scattering::reflectivity::magnetic_layerinfo_t>>; \
    extern template class ulvane::scattering::reftrans::polnreftrans_depth_h<                                     \
        ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reftrans::Value>;
ULVANE_POLNREFTRANS_DEPTH_EXTERN(wave_function_element_t)
ULVANE_POLNREFTRANS_DEPTH_EXTERN(wave_function_density_t)
#undef ULVANE_POLNREFTRANS_DEPTH_EXTERN
