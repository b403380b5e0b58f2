#pragma once

#include <complex>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reftrans/abc_reftrans_h.h"

namespace ulvane::scattering::reftrans {

// The down-going (transmitted) amplitude in the layer of the layer index, referred to the bottom of
// that layer.
template <class F>
class reftrans_trans_h final : public abc_reftrans_h<F, reflectivity::layerinfo_matrix_t> {
public:
    using abc_reftrans_h<F, reflectivity::layerinfo_matrix_t>::abc_reftrans_h;

    reftrans_trans_h* clone() const override { return new reftrans_trans_h(*this); }
    // ulvane_exc "layer index is out of range" for an index at or above the record count (a
    // negative one included), before the k functor is evaluated.
    std::complex<double> evaluate() override;
};

}  // namespace ulvane::scattering::reftrans

extern template class ulvane::scattering::reftrans::abc_reftrans_h<
    ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reflectivity::layerinfo_matrix_t>;
extern template class ulvane::scattering::reftrans::reftrans_trans_h<ulvane::core::functor_t<std::complex<double>>>;
