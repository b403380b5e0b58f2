#pragma once

#include <complex>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/reftrans/abc_polreftrans_h.h"

namespace ulvane::scattering::reftrans {

// The up-going amplitude matrix of a record at its bottom, exp(−iKd) times its reflected
// amplitude.
struct reflected_amplitude_t {
    static reflectivity::spin_matrix_t of(const reflectivity::magnetic_layerinfo_t& record) {
        return record.m_inverse_phase * record.m_reflected;
    }
};

// The down-going amplitude matrix of a record at its bottom, exp(iKd) times its transmitted
// amplitude.
struct transmitted_amplitude_t {
    static reflectivity::spin_matrix_t of(const reflectivity::magnetic_layerinfo_t& record) {
        return record.m_phase * record.m_transmitted;
    }
};

// One element of an amplitude matrix (Amplitude::of) of the record of the layer index: row by the
// sign of P1 (+ first), column by the sign of P2.
template <class F, class Amplitude>
class polnreftrans_layer_amplitude_h final : public abc_polreftrans_h<F, reflectivity::magnetic_layerinfo_t> {
public:
    using abc_polreftrans_h<F, reflectivity::magnetic_layerinfo_t>::abc_polreftrans_h;

    polnreftrans_layer_amplitude_h* clone() const override { return new polnreftrans_layer_amplitude_h(*this); }
    // ulvane_exc "layer index is out of range" for an index outside the records, before k is read.
    std::complex<double> evaluate() override;
};

template <class F>
using polnreftrans_refl_h = polnreftrans_layer_amplitude_h<F, reflected_amplitude_t>;
template <class F>
using polnreftrans_trans_h = polnreftrans_layer_amplitude_h<F, transmitted_amplitude_t>;

}  // namespace ulvane::scattering::reftrans

extern template class ulvane::scattering::reftrans::polnreftrans_layer_amplitude_h<
    ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reftrans::reflected_amplitude_t>;
extern template class ulvane::scattering::reftrans::polnreftrans_layer_amplitude_h<
    ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reftrans::transmitted_amplitude_t>;
