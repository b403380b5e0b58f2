#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/vector_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layerinfo/magnetic_layered_functors.h"

namespace ulvane::scattering::reftrans {

// The base of the polarised amplitude functors: a complex functor node over a magnetic multilayer
// at the normal wave number k of the incident wave in the top medium that `m_k` yields (used as
// k itself, |k| at least 2.220446049250313e-15), for an external field H (the axis Ĥ = H/|H|),
// a polariser value P1 and an analyser value P2 (+1 the up state along Ĥ, −1 the down state).
// `m_layer_index` is an integer setting, the record asked for (0 the top medium), shared with
// clones. A clone owns copies of the k functor, the sample and the source, and copies the field
// and the polarisation parameters by the parameter copy rule. R is the record kind. Value changes
// of every input, the field and the polarisation included, mark the records' inputs stale.
template <class F, class R>
class abc_polreftrans_h
    : public core::member_handler_h<abc_polreftrans_h<F, R>, reflectivity::abc_layered_functor_h<F, R>,
                                    core::functor::abc_functor_h<F>> {
public:
    using base_type = core::member_handler_h<abc_polreftrans_h<F, R>, reflectivity::abc_layered_functor_h<F, R>,
                                             core::functor::abc_functor_h<F>>;
    using typename base_type::entity_interface_type;

    // The registry's default instance: empty handles, zero caches, no records, marked stale.
    abc_polreftrans_h() = default;
    // Takes the handles over, then builds the records (none without a multilayer).
    abc_polreftrans_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index,
                      core::vector_t field, core::parameter_t polariser, core::parameter_t analyser, source_t source);
    abc_polreftrans_h(const abc_polreftrans_h& other);
    ~abc_polreftrans_h() override;

    abc_polreftrans_h* clone() const override = 0;
    // The inputs (k, multilayer, the three field parameters, polariser, analyser, source), then
    // every record that holds a layer.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The record, then the records rebuilt.
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    // The caches P1·Ĥ, P2·Ĥ, |P1·Ĥ|, and every record's inputs: source, material, σ, thickness,
    // γ, the sign of P1, no Zeeman term, the magnetic vectors against P1·Ĥ (against Ĥ for P1 = 0,
    // an unpolarised beam having no axis of its own); then marked fresh.
    void setup_polarised_layers();
    // The set-up when stale or when a variable the records read holds another value than at the
    // end of the last call, then every record's reflection matrices at x by the recursion from
    // the substrate up, and the top medium's amplitudes (transmitted I, reflected the whole
    // stack's reflection matrix).
    void compute_reflection_matrices(double x);
    // The amplitudes of record j ≥ 1 from those of the record above it.
    void propagate_amplitudes(std::size_t j);

protected:
    // ulvane_exc "pnr_specrefl: external magnetic field must be non-zero" for |H|² below 2^-52;
    // otherwise the caches P1·Ĥ, P2·Ĥ and |P1·Ĥ| stored, Ĥ returned.
    reflectivity::spin_vector_t read_polarisation();
    // max(|k|, 2.220446049250313e-15) of the k functor's value.
    double wave_number() const;
    // The layer index checked against the records (checked_record_index): ulvane_exc "layer index
    // is out of range".
    std::size_t checked_layer_index();
    // P1 and P2 at the current variables: the selectors of a matrix element (row, column).
    double polariser() const;
    double analyser() const;
    void visit_inputs(const std::function<void(entity_interface_type*)>& visitor, int depth);
    // The base's, then the field and the polarisation parameters, which the set-up reads.
    void record_inputs(const std::function<void(core::parameter_t&)>& add) override;

    reflectivity::spin_vector_t m_polariser_axis{};
    reflectivity::spin_vector_t m_analyser_axis{};
    double m_polariser_norm = 0.0;
    core::functor_t<double> m_k;
    core::setting_t m_layer_index;
    core::vector_t m_field;
    core::parameter_t m_polariser;
    core::parameter_t m_analyser;

public:
    // Recorded after the functor base part; the layer-index setting visited after the base's
    // settings.
    using self = abc_polreftrans_h;
    using members = core::member_list<core::member<&self::m_k>, core::member<&self::m_multilayer>,
                                      core::member<&self::m_layer_index>, core::member<&self::m_field>,
                                      core::member<&self::m_polariser>, core::member<&self::m_analyser>,
                                      core::member<&self::m_source>>;
};

}  // namespace ulvane::scattering::reftrans

#define ULVANE_POLREFTRANS_EXTERN(R)                                                                           \
    extern template class ulvane::core::member_handler_h<                                                      \
        ulvane::scattering::reftrans::abc_polreftrans_h<ulvane::core::functor_t<std::complex<double>>,         \
                                                        ulvane::scattering::reflectivity::R>,                  \
        ulvane::scattering::reflectivity::abc_layered_functor_h<ulvane::core::functor_t<std::complex<double>>, \
                                                                ulvane::scattering::reflectivity::R>,          \
        ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>;                  \
    extern template class ulvane::scattering::reftrans::abc_polreftrans_h<                                     \
        ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reflectivity::R>;
ULVANE_POLREFTRANS_EXTERN(magnetic_layerinfo_t)
ULVANE_POLREFTRANS_EXTERN(magnetic_wvinfo_t)
#undef ULVANE_POLREFTRANS_EXTERN
