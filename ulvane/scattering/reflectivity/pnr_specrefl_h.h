#pragma once

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/reflectivity/abc_pnr_reflectivity_h.h"

namespace ulvane::scattering::reflectivity {

// Polarised neutron reflectivity by the 2x2 spin-space reflection matrix R of the stack.
// Spin-density mode (the mode setting false): Re Tr[ρ(P2·Ĥ) R ρ(P1·Ĥ) R†], every layer referred
// to the top medium's state of sign(P1), no Zeeman term and no flux factor; an unpolarised beam
// (P1 = 0) has ρ = I/2 and the records take Ĥ as their axis. Zeeman mode: the two incident spin
// states as incoherent channels weighted (1 ± P1)/2, each referred to its own energy in the top
// medium (which carries the Zeeman term), the outgoing states weighted (1 ± P2)/2 and by their
// flux factors max(Re kz/k, 0).
template <class F>
class pnr_specrefl_h final : public abc_pnr_reflectivity_h<F> {
public:
    using abc_pnr_reflectivity_h<F>::abc_pnr_reflectivity_h;

    pnr_specrefl_h* clone() const override { return new pnr_specrefl_h(*this); }
    // ulvane_exc "pnr_specrefl: external magnetic field must be non-zero" for |H|² below 2^-52.
    double evaluate() override;

    // The reflectivity of the channel of incident spin s (±1) along Ĥ into the outgoing states
    // weighted wp (up) and wm (down).
    double channel_reflectivity(double k, int s, double wp, double wm);
    // Re Tr[ρ(s'·Ĥ) (R (ρ R†))].
    double spin_trace(const spin_matrix_t& r, const spin_matrix_t& rho, int s_out) const;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::scattering::reflectivity::pnr_specrefl_h<ulvane::core::functor_t<double>>;
