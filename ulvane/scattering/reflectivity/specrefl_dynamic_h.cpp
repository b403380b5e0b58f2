#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"

#include <complex>

#include "ulvane/scattering/reflectivity/stack_matrix.h"

namespace ulvane::scattering::reflectivity {

template <class F>
double specrefl_dynamic_h<F>::evaluate() {
    const double k = this->scattering_vector() / 2.0;
    return std::norm(combine_records(this->m_layers, k).s21);
}

template class specrefl_dynamic_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
