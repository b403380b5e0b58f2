#pragma once

#include <complex>
#include <vector>

#include "ulvane/scattering/layerinfo/magnetic_layer_records.h"

namespace ulvane::scattering::reflectivity {

// The Névot-Croce factor exp(−2σ² a b) of an interface between layers of wave numbers a and b,
// evanescent ones included, so that it is continuous in every input.
std::complex<double> roughness_factor_product(std::complex<double> a, std::complex<double> b, double sigma2);
// exp(−σ² (a + b)²/2) and exp(−σ² (a − b)²/2).
std::complex<double> roughness_factor_sum(std::complex<double> a, std::complex<double> b, double sigma2);
std::complex<double> roughness_factor_difference(std::complex<double> a, std::complex<double> b, double sigma2);

// The Névot-Croce factors of the interface between q (above) and s (below) for the spin states along
// n, as the matrix with eigenvalue f(along) along +n and f(against) along −n: each factor takes
// from each record the kz∥ of its state along that direction, a record's + state lying along its
// `up` (q_up, s_up). σ² is that of s.
spin_matrix_t spin_roughness(const magnetic_layerinfo_t& q, const spin_vector_t& q_up, const magnetic_layerinfo_t& s,
                             const spin_vector_t& s_up, const spin_vector_t& n, double sigma2);

// The 2x2 reflection matrix of the whole stack at the incident normal wave number k (rows:
// outgoing spin state, columns: incoming, in the fixed spinor basis), by the spin-space
// recursion from the substrate up; each interface's roughness is that of the layer below it. The
// records' inputs are set; this updates their wave vectors for k. At least two records.
spin_matrix_t pnr_reflection_matrix(std::vector<magnetic_layerinfo_t>& layers, double k);

}  // namespace ulvane::scattering::reflectivity
