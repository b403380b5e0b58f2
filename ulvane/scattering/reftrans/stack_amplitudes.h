#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "ulvane/scattering/layerinfo/layer_records.h"

// The amplitudes of the up- and down-going waves in every layer of a flattened sample (N ≥ 2
// records, record 0 the top medium), each referred to the bottom of its layer, at depth m_depth:
// in layer j the field is a_j exp(i kz_j (z − depth_j)) + b_j exp(−i kz_j (z − depth_j)), a_j
// its m_transmitted, b_j its m_reflected.
namespace ulvane::scattering::reftrans {

using records_t = std::vector<reflectivity::layerinfo_matrix_t>;

// The dynamic recursion at k, then the depths of the layer bottoms (the substrate's includes
// its own thickness): record 0 holds a = 1 and b = r, the substrate a = the transmitted
// amplitude and b = 0.
void stack_amplitudes(records_t& records, double k);

// The amplitudes of the interior record j (0 < j < N − 1) from those of record j + 1 below it.
void interior_amplitudes(records_t& records, std::size_t j);

// The record `index` with its amplitudes at k: `stack_amplitudes`, then for an interior record
// the interior amplitudes of every interior record, from the bottom up.
const reflectivity::layerinfo_matrix_t& layer_amplitudes(records_t& records, std::size_t index, double k);

// The wave field of a record at depth z (from the amplitudes it holds).
std::complex<double> wave_field(const reflectivity::layerinfo_matrix_t& record, double z);

// The wave field at depth z, after `stack_amplitudes`: the top medium's at and above the surface,
// the substrate's from the bottom of the last layer down (inside a substrate of non-zero
// thickness too), otherwise that of the layer holding z, computing the interior amplitudes from
// the bottom up as far as that layer. 0 for a NaN depth.
std::complex<double> wave_field_at(records_t& records, double z);

}  // namespace ulvane::scattering::reftrans
