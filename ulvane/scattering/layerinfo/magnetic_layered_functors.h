/*
 * Keeps sources that include it from implicitly instantiating these three bases, so they link
 * against one compiled copy. The declarations must stay matched with the explicit instantiations:
 * one left without its definition can end in undefined symbols at link time.
 */
#pragma once

// The layered-functor bases over the magnetic records; their one instantiation is in
// magnetic_layered_functors.cpp.
#include <complex>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/layerinfo/abc_layered_functor_h.h"
#include "ulvane/scattering/layerinfo/magnetic_layer_records.h"

extern template class ulvane::scattering::reflectivity::abc_layered_functor_h<
    ulvane::core::functor_t<double>, ulvane::scattering::reflectivity::magnetic_layerinfo_t>;
extern template class ulvane::scattering::reflectivity::abc_layered_functor_h<
    ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reflectivity::magnetic_layerinfo_t>;
extern template class ulvane::scattering::reflectivity::abc_layered_functor_h<
    ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reflectivity::magnetic_wvinfo_t>;
