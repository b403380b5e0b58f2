#pragma once

#include <complex>

#include "ulvane/scattering/layerinfo/layer_records.h"

namespace ulvane::scattering::reflectivity {

// What combining a matrix record needs besides its matrix L where a layer's kz nears 0 and with it
// L10 and the combined S12 near −1: 1 + r of its reflection coefficient r = L10, and 1 + L01 =
// (1 − r) − r (e² − 1), formed from 1 − D = −expm1(−2 k1 k2 σ²) and expm1(i kz d), not by
// subtracting from 1.
struct interface_complements_t {
    std::complex<double> one_plus_r, one_plus_l01;
};

// layerinfo_matrix_t::update_interface, which calls it, giving the complements of the interface
// as well. The interface's r is (k1 − k2) D/(k1 + k2), and L11 the product (1 − r)(1 + r) p e,
// whose factors keep their digits where 1 − r or 1 + r is small; a kz of exactly 0 stands in as
// nonzero_wave_number's.
interface_complements_t update_interface_terms(layerinfo_matrix_t& record, double k, const layerinfo_matrix_t& above,
                                               const layerinfo_matrix_t& top);

}  // namespace ulvane::scattering::reflectivity
