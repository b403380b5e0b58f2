#include "ulvane/scattering/reftrans/abc_reftrans_h.h"

#include <complex>
#include <utility>
#include <variant>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/layerinfo/layer_records.h"

namespace ulvane::scattering::reftrans {

template <class F, class R>
abc_reftrans_h<F, R>::abc_reftrans_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index,
                                     source_t source)
    : reflectivity::abc_layered_functor_h<F, R>(std::move(multilayer), std::move(source)),
      m_k(std::move(k)),
      m_layer_index(std::move(layer_index)) {}

template <class F, class R>
abc_reftrans_h<F, R>::abc_reftrans_h(const abc_reftrans_h& other) : reflectivity::abc_layered_functor_h<F, R>(other) {
    core::copy_members(*this, other);
    this->rebuild_layerinfo();
}

template <class F, class R>
abc_reftrans_h<F, R>::~abc_reftrans_h() = default;

template <class F, class R>
double abc_reftrans_h<F, R>::wave_number() const {
    return reflectivity::floored_magnitude(core::operand_value(m_k));
}

template <class F, class R>
int abc_reftrans_h<F, R>::layer_index() const {
    return std::get<int>(m_layer_index.getp()->get_value());
}

template <class F, class R>
void abc_reftrans_h<F, R>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    reflectivity::abc_layered_functor_h<F, R>::visit_settings(visitor, depth);
    core::visit_member_settings(*this, visitor, depth);
}

template <class F, class R>
void abc_reftrans_h<F, R>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
    core::visit_handles(this->m_layers, visitor, depth);
}

template <class F, class R>
void abc_reftrans_h<F, R>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    core::serialization::save_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    core::serialization::save_members(ar, *this);
}

template <class F, class R>
void abc_reftrans_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    core::serialization::load_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    core::serialization::load_members(ar, *this);
    this->rebuild_layerinfo();
}

template class abc_reftrans_h<core::functor_t<std::complex<double>>, reflectivity::layerinfo_matrix_t>;
template class abc_reftrans_h<core::functor_t<std::complex<double>>, reflectivity::layerinfo_pm_t>;

}  // namespace ulvane::scattering::reftrans
