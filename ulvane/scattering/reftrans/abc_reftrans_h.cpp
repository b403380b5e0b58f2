/*
 * Holds the shared plumbing of the unpolarised amplitude functors: construction, copying, loading,
 * child visits and checked access to the wave number and layer index. The layer records are
 * derived from the multilayer, so copying and loading both restore the handles first and rebuild
 * the records afterwards. Derived functors read their inputs through the small accessors here.
 */
#include "ulvane/scattering/reftrans/abc_reftrans_h.h"

#include <complex>
#include <utility>
#include <variant>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/scattering/layerinfo/layer_records.h"

namespace ulvane::scattering::reftrans {

template <class F, class R>
abc_reftrans_h<F, R>::abc_reftrans_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index,
                                     source_t source)
    : base_type(std::move(multilayer), std::move(source)), m_k(std::move(k)), m_layer_index(std::move(layer_index)) {}

// The base part comes first, then the handles in the member list, which include the multilayer and
// source held by the base class.
template <class F, class R>
abc_reftrans_h<F, R>::abc_reftrans_h(const abc_reftrans_h& other) : base_type(other) {
    core::copy_members(*this, other);
    // Must follow the member copy: the records are built from this object's own multilayer, not
    // from the one in other.
    this->rebuild_layerinfo();
}

template <class F, class R>
abc_reftrans_h<F, R>::~abc_reftrans_h() = default;

template <class F, class R>
double abc_reftrans_h<F, R>::wave_number() const {
    // The floor keeps k away from zero and drops its sign: −0.02 gives 0.02, and 0 gives
    // 2.220446049250313e-15.
    return reflectivity::floored_magnitude(core::operand_value(m_k));
}

template <class F, class R>
int abc_reftrans_h<F, R>::layer_index() const {
    return std::get<int>(m_layer_index.getp()->get_value());
}

template <class F, class R>
std::size_t abc_reftrans_h<F, R>::checked_layer_index() {
    return this->checked_record_index(layer_index());
}

template <class F, class R>
void abc_reftrans_h<F, R>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    base_type::iterate_children(visitor, depth);
    // Records are not in the member list, so the base visit does not reach them through it.
    core::visit_handles(this->m_layers, visitor, depth);
}

template <class F, class R>
void abc_reftrans_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    // Records built before loading would describe the previous multilayer, so this has to come
    // after the handles are read.
    this->rebuild_layerinfo();
}

}  // namespace ulvane::scattering::reftrans

// The base for each record kind, with its visits and record.
#define ULVANE_REFTRANS_BASE(R)                                                                                \
    template class ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>, \
                                                                ulvane::scattering::reflectivity::R>;          \
    template class ulvane::core::member_handler_h<                                                             \
        ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>,            \
                                                     ulvane::scattering::reflectivity::R>,                     \
        ulvane::scattering::reflectivity::abc_layered_functor_h<ulvane::core::functor_t<std::complex<double>>, \
                                                                ulvane::scattering::reflectivity::R>,          \
        ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>;
// The template bodies live in this .cpp, so each record kind used elsewhere needs its line here.
ULVANE_REFTRANS_BASE(layerinfo_matrix_t)
ULVANE_REFTRANS_BASE(layerinfo_pm_t)
#undef ULVANE_REFTRANS_BASE
