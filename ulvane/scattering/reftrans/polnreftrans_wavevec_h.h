#pragma once

#include <complex>
#include <functional>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/reftrans/abc_polreftrans_h.h"

namespace ulvane::scattering::reftrans {

// One element of the wave-number matrix K of the record of the layer index, each spin state
// along the layer's magnetization direction referred to the same spin state of the top medium
// (no Zeeman term, no gamma factor): row by the sign of P1, column by the sign of P2. Its record
// and its inputs are those of the polarised base; the layer records are not among its children.
template <class F>
class polnreftrans_wavevec_h final : public abc_polreftrans_h<F, reflectivity::magnetic_wvinfo_t> {
public:
    using base_type = abc_polreftrans_h<F, reflectivity::magnetic_wvinfo_t>;
    using base_type::base_type;
    using typename base_type::entity_interface_type;

    polnreftrans_wavevec_h* clone() const override { return new polnreftrans_wavevec_h(*this); }
    // ulvane_exc "layer index is out of range" for an index outside the records, before k is read;
    // ulvane_exc "pnr_specrefl: external magnetic field must be non-zero" at a set-up with a zero
    // field.
    std::complex<double> evaluate() override;
    // k, the multilayer, the three field parameters, the polariser, the analyser, the source.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;

    // The caches P1·Ĥ and P2·Ĥ, and every record's source, material and magnetization direction;
    // then marked fresh.
    void setup_wave_layers();
};

}  // namespace ulvane::scattering::reftrans

extern template class ulvane::scattering::reftrans::polnreftrans_wavevec_h<
    ulvane::core::functor_t<std::complex<double>>>;
