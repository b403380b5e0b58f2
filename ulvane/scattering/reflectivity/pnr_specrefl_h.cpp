/*
 * Computes polarised reflectivity from the 2x2 reflection matrix in one of two modes: a single
 * trace over the whole beam, or a weighted sum of channel_reflectivity over both incident spins.
 * Either way the shared layer records are set up first, since pnr_reflection_matrix then updates
 * their wave vectors in place.
 */
#include "ulvane/scattering/reflectivity/pnr_specrefl_h.h"

#include <algorithm>

#include "ulvane/scattering/reflectivity/pnr_reflection_matrix.h"

namespace ulvane::scattering::reflectivity {

template <class F>
double pnr_specrefl_h<F>::evaluate() {
    const auto p = this->begin_evaluation("pnr_specrefl: external magnetic field must be non-zero");
    if (this->zeeman_mode()) {
        const double wp = (1.0 + p.p2) / 2.0, wm = (1.0 - p.p2) / 2.0;
        return (1.0 + p.p1) / 2.0 * channel_reflectivity(p.k, 1, wp, wm) +
               (1.0 - p.p1) / 2.0 * channel_reflectivity(p.k, -1, wp, wm);
    }
    // An unpolarised beam has no axis of its own: the records take the field's.
    if (this->m_polariser_norm > 0.0)
        this->setup_magnetic_layers(this->m_polariser_axis, spin_sign(p.p1), this->m_polariser_norm);
    else
        this->setup_magnetic_layers(this->m_field_direction, 1, 1.0);
    // The incident density matrix takes m_polariser_axis, not the field axis lent to the records,
    // so P1 = 0 still gives I/2.
    const spin_matrix_t r = pnr_reflection_matrix(this->m_layers, p.k);
    return spin_intensity(density_matrix(scaled(this->m_field_direction, p.p2)), r,
                          density_matrix(this->m_polariser_axis));
}

template <class F>
double pnr_specrefl_h<F>::channel_reflectivity(double k, int s, double wp, double wm) {
    this->setup_channel(s);
    // Must run before m_kz is read, as it updates the top record for k. An outgoing state with
    // purely imaginary kz then has flux factor 0 and adds nothing.
    const spin_matrix_t r = pnr_reflection_matrix(this->m_layers, k);
    const spin_matrix_t rho = density_matrix(scaled(this->m_field_direction, s));
    const spin_pair_t& kz = this->m_layers.front().m_kz;
    return wp * std::max(kz[0].real() / k, 0.0) * spin_trace(r, rho, 1) +
           wm * std::max(kz[1].real() / k, 0.0) * spin_trace(r, rho, -1);
}

template <class F>
double pnr_specrefl_h<F>::spin_trace(const spin_matrix_t& r, const spin_matrix_t& rho, int s_out) const {
    return spin_intensity(density_matrix(scaled(this->m_field_direction, s_out)), r, rho);
}

template class pnr_specrefl_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
