/*
 * Evaluates the wave field at a depth given by a functor of its own. The operands are read first,
 * then the records are prepared, stack_amplitudes fills in the end amplitudes and layer depths,
 * and wave_field_at finds the layer and sums its two waves.
 */
#include "ulvane/scattering/reftrans/reftrans_wf_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/scattering/reftrans/stack_amplitudes.h"

namespace ulvane::scattering::reftrans {

template <class F>
reftrans_wf_h<F>::reftrans_wf_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index,
                                source_t source, core::functor_t<double> depth)
    : base_type(std::move(k), std::move(multilayer), std::move(layer_index), std::move(source)),
      m_depth(std::move(depth)) {}

// The base copies its own part and m_depth starts empty; copy_members then fills it from the
// member list, so a new member must be listed there to be copied.
template <class F>
reftrans_wf_h<F>::reftrans_wf_h(const reftrans_wf_h& other) : base_type(other) {
    core::copy_members(*this, other);
}

template <class F>
std::complex<double> reftrans_wf_h<F>::evaluate() {
    const double k = this->wave_number();
    const double z = core::operand_value(m_depth);
    this->prepare_records();
    stack_amplitudes(this->m_layers, k);
    return wave_field_at(this->m_layers, z);
}

template class reftrans_wf_h<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::scattering::reftrans

template class ulvane::core::member_handler_h<
    ulvane::scattering::reftrans::reftrans_wf_h<ulvane::core::functor_t<std::complex<double>>>,
    ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>,
                                                 ulvane::scattering::reflectivity::layerinfo_matrix_t>>;
