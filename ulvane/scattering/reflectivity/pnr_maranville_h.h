#pragma once

#include <array>
#include <complex>
#include <utility>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/reflectivity/abc_pnr_reflectivity_h.h"

namespace ulvane::scattering::reflectivity {

// Polarised neutron reflectivity by a 4x4 transfer-matrix product over the interfaces, in the
// spin frame of the field: the two incident spin states along Ĥ as incoherent channels weighted
// (1 ± P1)/2, each referred to its own energy in the top medium, the outgoing states weighted
// (1 ± P2)/2 and by their flux factors. Each layer's spin rotation comes from its total magnetic
// vector; the roughness of the layer below an interface damps its reflection terms by
// exp(−2σ² kz_above kz_below). The mode setting switches the Zeeman term of the top medium.
template <class F>
class pnr_maranville_h final : public abc_pnr_reflectivity_h<F> {
public:
    using amplitudes_t = std::array<std::complex<double>, 4>;  // ++, +−, −+, −−

    using abc_pnr_reflectivity_h<F>::abc_pnr_reflectivity_h;

    pnr_maranville_h* clone() const override { return new pnr_maranville_h(*this); }
    // ulvane_exc "pnr_maranville: external magnetic field must be non-zero" for |H|² below 2^-52.
    double evaluate() override;

    // The channel of incident spin s (±1) into the outgoing states weighted wp (up) and wm (down).
    double channel_reflectivity_4x4(double k, int s, double wp, double wm);
    // The four spin-resolved reflection amplitudes of the records as last updated: ratios of the 2x2
    // minors of rows 2 and 4 of the interface matrices' product, which is carried from the
    // substrate up as those two rows alone, kept orthonormal, each layer's phases between its own
    // interfaces and its growth divided out, so that it stays finite through any number of
    // evanescent layers.
    amplitudes_t reflection_amplitudes_4x4() const;
    // The coefficients u1, u3 of a record's spin rotation out of the field frame, functions of the
    // direction of its M alone: 1e300 where one diverges (M along ∓Ĥ), and the limit −1 where its
    // numerator and denominator vanish together (M along ∓e1 of the frame, perpendicular to Ĥ).
    std::pair<std::complex<double>, std::complex<double>> spin_rotation(const magnetic_layerinfo_t& record) const;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::scattering::reflectivity::pnr_maranville_h<ulvane::core::functor_t<double>>;
