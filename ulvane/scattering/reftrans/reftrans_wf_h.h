#pragma once

#include <complex>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reftrans/abc_reftrans_h.h"

namespace ulvane::scattering::reftrans {

// The wave field at the depth z that `m_depth` yields (positive downward, 0 at the top surface):
// the incident plus the reflected wave above the surface, the field of the layer holding z inside
// the sample, the transmitted wave in the substrate. The layer index is not used.
template <class F>
class reftrans_wf_h final
    : public core::member_handler_h<reftrans_wf_h<F>, abc_reftrans_h<F, reflectivity::layerinfo_matrix_t>> {
public:
    using base_type = core::member_handler_h<reftrans_wf_h<F>, abc_reftrans_h<F, reflectivity::layerinfo_matrix_t>>;
    using typename base_type::entity_interface_type;

    reftrans_wf_h() = default;
    // As the base, with the depth functor taken over.
    reftrans_wf_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index, source_t source,
                  core::functor_t<double> depth);
    // As the base copies, with the depth functor cloned.
    reftrans_wf_h(const reftrans_wf_h& other);

    reftrans_wf_h* clone() const override { return new reftrans_wf_h(*this); }
    std::complex<double> evaluate() override;

private:
    core::functor_t<double> m_depth;

public:
    // The depth functor: visited after the base's children, recorded after the base's part with
    // its class version.
    using self = reftrans_wf_h;
    using members = core::member_list<core::member<&self::m_depth>>;
};

}  // namespace ulvane::scattering::reftrans

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>,
                                                 ulvane::scattering::reflectivity::layerinfo_matrix_t>,
    ulvane::scattering::reflectivity::abc_layered_functor_h<ulvane::core::functor_t<std::complex<double>>,
                                                            ulvane::scattering::reflectivity::layerinfo_matrix_t>,
    ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>;
extern template class ulvane::scattering::reftrans::abc_reftrans_h<
    ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::reflectivity::layerinfo_matrix_t>;
extern template class ulvane::core::member_handler_h<
    ulvane::scattering::reftrans::reftrans_wf_h<ulvane::core::functor_t<std::complex<double>>>,
    ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>,
                                                 ulvane::scattering::reflectivity::layerinfo_matrix_t>>;
extern template class ulvane::scattering::reftrans::reftrans_wf_h<ulvane::core::functor_t<std::complex<double>>>;
